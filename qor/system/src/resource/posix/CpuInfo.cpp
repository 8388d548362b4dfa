/*
 * Names the host CPU from the "CPU implementer" and "CPU part" fields of the host's cpuinfo file.
 * The implementer text selects a vendor name and, by reference, a table of part names; only ARM
 * has a filled table, and the other vendors share the empty Unknown table. The part text is then
 * looked up in the selected table. The result replaces the caller's device list with one device,
 * falling back to "UnknownVendor" and "UnknownProduct".
 */
#include "qor/system/resource/posix/CpuInfo.h"

#include "qor/stx/Trim.h"

#include "HostFiles.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace qor::system::resource::posix {

namespace {

using PartMap = std::map<std::uint16_t, std::string>;
using VendorEntry = std::pair<std::string, std::reference_wrapper<PartMap const>>;

// Empty table shared by the vendors with no listed parts, so any part lookup through them finds
// nothing.
PartMap const Unknown;

// Part numbers of Arm's own cores (the PartNum field of the Main ID register).
PartMap const ArmMap{
    {0x810, "ARM810"},        {0x920, "ARM920"},       {0x922, "ARM922"},       {0x926, "ARM926"},
    {0x940, "ARM940"},        {0x946, "ARM946"},       {0x966, "ARM966"},       {0xa20, "ARM1020"},
    {0xa22, "ARM1022"},       {0xa26, "ARM1026"},      {0xb02, "ARM11 MPCore"}, {0xb36, "ARM1136"},
    {0xb56, "ARM1156"},       {0xb76, "ARM1176"},      {0xc05, "Cortex-A5"},    {0xc07, "Cortex-A7"},
    {0xc08, "Cortex-A8"},     {0xc09, "Cortex-A9"},    {0xc0d, "Cortex-A17"},   {0xc0e, "Cortex-A17"},
    {0xc0f, "Cortex-A15"},    {0xc14, "Cortex-R4"},    {0xc15, "Cortex-R5"},    {0xc17, "Cortex-R7"},
    {0xc18, "Cortex-R8"},     {0xc20, "Cortex-M0"},    {0xc21, "Cortex-M1"},    {0xc23, "Cortex-M3"},
    {0xc24, "Cortex-M4"},     {0xc27, "Cortex-M7"},    {0xc60, "Cortex-M0+"},   {0xd01, "Cortex-A32"},
    {0xd02, "Cortex-A34"},    {0xd03, "Cortex-A53"},   {0xd04, "Cortex-A35"},   {0xd05, "Cortex-A55"},
    {0xd06, "Cortex-A65"},    {0xd07, "Cortex-A57"},   {0xd08, "Cortex-A72"},   {0xd09, "Cortex-A73"},
    {0xd0a, "Cortex-A75"},    {0xd0b, "Cortex-A76"},   {0xd0c, "Neoverse-N1"},  {0xd0d, "Cortex-A77"},
    {0xd0e, "Cortex-A76AE"},  {0xd13, "Cortex-R52"},   {0xd15, "Cortex-R82"},   {0xd16, "Cortex-R52+"},
    {0xd20, "Cortex-M23"},    {0xd21, "Cortex-M33"},   {0xd22, "Cortex-M55"},   {0xd23, "Cortex-M85"},
    {0xd40, "Neoverse-V1"},   {0xd41, "Cortex-A78"},   {0xd42, "Cortex-A78AE"}, {0xd43, "Cortex-A65AE"},
    {0xd44, "Cortex-X1"},     {0xd46, "Cortex-A510"},  {0xd47, "Cortex-A710"},  {0xd48, "Cortex-X2"},
    {0xd49, "Neoverse-N2"},   {0xd4a, "Neoverse-E1"},  {0xd4b, "Cortex-A78C"},  {0xd4c, "Cortex-X1C"},
    {0xd4d, "Cortex-A715"},   {0xd4e, "Cortex-X3"},    {0xd4f, "Neoverse-V2"},  {0xd80, "Cortex-A520"},
    {0xd81, "Cortex-A720"},   {0xd82, "Cortex-X4"},    {0xd84, "Neoverse-V3"},  {0xd85, "Cortex-X925"},
    {0xd87, "Cortex-A725"},   {0xd8e, "Neoverse-N3"},
};

// Vendors keyed by implementer code. Each entry refers to its part table rather than copying it,
// so the table must outlive this map, as the file-scope tables do.
std::map<unsigned char, VendorEntry> const VendorMap{
    {0x41, {"ARM", ArmMap}},      {0x42, {"Broadcom", Unknown}}, {0x43, {"Cavium", Unknown}},
    {0x44, {"DEC", Unknown}},     {0x46, {"FUJITSU", Unknown}},  {0x48, {"HiSilicon", Unknown}},
    {0x49, {"Infineon", Unknown}}, {0x4d, {"Motorola/Freescale", Unknown}}, {0x4e, {"NVIDIA", Unknown}},
    {0x50, {"APM", Unknown}},     {0x51, {"Qualcomm", Unknown}}, {0x53, {"Samsung", Unknown}},
    {0x56, {"Marvell", Unknown}}, {0x61, {"Apple", Unknown}},    {0x66, {"Faraday", Unknown}},
    {0x69, {"Intel", Unknown}},   {0x6d, {"Microsoft", Unknown}}, {0x70, {"Phytium", Unknown}},
    {0xc0, {"Ampere", Unknown}},
};

} // namespace

void ReadVendorAndProduct(std::vector<cpu::Device>& devices)
{
    std::string const path = host::ProcFile("/cpuinfo");
    // With no cpuinfo file, `devices` is left unchanged rather than emptied.
    if (!boost::filesystem::exists(path))
        return;

    std::string implementer;
    std::string part;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        auto const colon = line.find(':');
        if (line.empty() || colon == std::string::npos)
            continue;
        boost::string_view const view(line);
        // Only trailing space is cut from the key, while the value is trimmed on both sides; "CPU
        // part\t: 0xd03" gives key "CPU part" and value "0xd03".
        auto const key = stx::TrimRightCopyImpl(view.substr(0, colon), stx::IsStringView{});
        auto const value = stx::TrimCopy(view.substr(colon + 1));
        if (key == "CPU implementer") {
            implementer = std::string(value);
            if (!part.empty())
                break;
        } else if (key == "CPU part") {
            part = std::string(value);
            // The scan ends at the first "CPU part" line, so only fields up to that line are used.
            break;
        }
    }

    std::string vendor = "UnknownVendor";
    PartMap const* parts = &Unknown;
    // With no vendor match, `parts` stays the empty table and the product falls back to
    // "UnknownProduct".
    if (auto const entry = GetMapValue(implementer, VendorMap)) {
        vendor = entry->first;
        parts = &entry->second.get();
    }
    std::string product = GetMapValue(part, *parts).value_or("UnknownProduct");
    // assign replaces any earlier entries, so exactly one device remains.
    devices.assign(1, cpu::Device(std::move(vendor), std::move(product)));
}

} // namespace qor::system::resource::posix
