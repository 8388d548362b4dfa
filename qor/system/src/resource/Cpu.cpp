/*
 * Samples processor use, temperatures and identity from the kernel's proc and sys files. Each
 * Update reads the stat file into one of two State buffers and compares it with the previous one,
 * which gives a busy share for the whole machine and for each present core, plus the process's own
 * CPU time from times() spread over the present cores. Temperatures come from the coretemp
 * hardware monitor, whose file lists are cached and rebuilt when its directory changes size. All
 * results sit in Impl behind one mutex, and the vector getters return references to Impl's
 * members.
 */
#include "qor/system/resource/Cpu.h"

#include "qor/system/Host.h"
#include "qor/system/resource/posix/CpuInfo.h"

#include "HostFiles.h"
#include "resource/PerRoot.h"

#include <boost/filesystem/operations.hpp>
#include <boost/json/array.hpp>
#include <boost/optional/optional.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <numeric>
#include <sstream>
#include <system_error>

#include <sys/times.h>

namespace qor::system::resource {

namespace {

// One line of the stat file: the first four counters, in clock ticks.
struct Totals {
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
};

// One sample: machine and per-core tick counters from the stat file plus the process times from
// times(); present marks which core lines this sample held.
struct State {
    std::vector<Totals> cores;
    Totals machine;
    // The elapsed clock ticks returned by times(), the time base against which the process
    // counters are measured.
    std::int64_t ticks = 0;
    std::int64_t user = 0;
    std::int64_t system = 0;
    std::int64_t childrenUser = 0;
    std::int64_t childrenSystem = 0;
    std::vector<bool> present;
};

// Returned by reference when there is no Impl, so they must outlive every caller.
std::vector<cpu::Device> const EmptyDevices;
std::vector<float> const Empty;

// Counters only grow; a smaller new value means the counter wrapped.
std::uint64_t Delta(std::uint64_t now, std::uint64_t before)
{
    // e.g. before = max - 2 and now = 3 give 2 + 3 = 5.
    return now >= before ? now - before : (std::numeric_limits<std::uint64_t>::max() - before) + now;
}

std::int64_t Delta(std::int64_t now, std::int64_t before)
{
    if (now >= before)
        return now - before;
    // Unsigned arithmetic: the wrapped difference must not overflow.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                     - static_cast<std::uint64_t>(before) + static_cast<std::uint64_t>(now));
}

// Busy share of the interval: user, nice and system ticks over those plus idle, so 30 busy and 70
// idle ticks give 0.3; when no tick passed, busyTicks is returned, 0 in that case.
float Load(Totals const& now, Totals const& before)
{
    std::uint64_t const busy = Delta(now.user, before.user) + Delta(now.nice, before.nice)
                               + Delta(now.system, before.system);
    std::uint64_t const all = busy + Delta(now.idle, before.idle);
    float const busyTicks = static_cast<float>(busy);
    float const allTicks = static_cast<float>(all);
    return allTicks == 0 ? busyTicks : busyTicks / allTicks;
}

float Mean(std::vector<float> const& values)
{
    if (values.empty())
        return 0;
    // An empty input gives 0 rather than dividing by zero.
    return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
}

// Number of consecutive core directories cpu0, cpu1, … (a gap ends the count).
std::size_t CountCores()
{
    static detail::PerRoot<std::size_t> counts;
    // The probe runs through detail::PerRoot keyed by the sys root text, so a changed root gets
    // its own count.
    return counts.Get(host::GetSysRoot().string(), [] {
        std::string const stem = host::SysFile("/devices/system/cpu/cpu");
        std::size_t count = 0;
        // e.g. cpu0, cpu1 and cpu3 present give 2: the count stops at the missing cpu2.
        while (boost::filesystem::exists(stem + std::to_string(count)))
            ++count;
        return count;
    });
}

// The coretemp hardware monitor's directory, searched once per root.
boost::optional<boost::filesystem::path> GetCoreTempsPath()
{
    static detail::PerRoot<boost::optional<boost::filesystem::path>> paths;
    return paths.Get(host::GetSysRoot().string(), []() -> boost::optional<boost::filesystem::path> {
        boost::filesystem::path const hwmon = host::SysFile("/class/hwmon/");
        if (!boost::filesystem::is_directory(hwmon))
            return boost::none;
        for (boost::filesystem::directory_iterator entry(hwmon), end; entry != end; ++entry) {
            auto const name = entry->path() / "name";
            if (!boost::filesystem::is_regular_file(name))
                continue;
            std::ifstream file(name.string());
            std::string word;
            // Only the first word of the name file is compared, so a trailing newline does not
            // matter; the first match in directory order wins.
            if (file >> word && word == "coretemp")
                return entry->path();
        }
        return boost::none;
    });
}

bool StartsWith(std::string const& text, char const* prefix)
{
    // rfind from position 0 only tests the start of the text.
    return text.rfind(prefix, 0) == 0;
}

// The temperature input files of the coretemp monitor, rebuilt only when the
// number of entries in its directory changes.
struct TempsFiles {
    std::mutex mutex;
    boost::filesystem::path directory;
    // Entry count of the directory when the lists were last built; reset to 0 when the directory
    // changes so the lists get rebuilt.
    std::size_t curSize = 0;
    std::vector<std::string> coreTempsPaths;
    std::vector<std::string> packageTempsPaths;
};

TempsFiles& GetTempsFiles()
{
    static TempsFiles files;
    return files;
}

// Refreshes the lists and copies them out; returns whether there are core files.
bool RefreshTempsFiles(std::vector<std::string>& cores, std::vector<std::string>& packages)
{
    auto& files = GetTempsFiles();
    std::lock_guard lock(files.mutex);
    auto const directory = GetCoreTempsPath();
    // Lists found under another root say nothing about this one.
    if (directory.value_or(boost::filesystem::path()) != files.directory) {
        files.directory = directory.value_or(boost::filesystem::path());
        files.curSize = 0;
        files.coreTempsPaths.clear();
        files.packageTempsPaths.clear();
    }
    if (directory) {
        // The lists are rebuilt only when this entry count differs from the one recorded at the
        // last build.
        auto const count = static_cast<std::size_t>(std::distance(boost::filesystem::directory_iterator(*directory),
                                                                  boost::filesystem::directory_iterator()));
        if (count != files.curSize) {
            files.curSize = count;
            files.coreTempsPaths.clear();
            files.packageTempsPaths.clear();
            for (boost::filesystem::directory_iterator entry(*directory), end; entry != end; ++entry) {
                std::string const name = entry->path().filename().string();
                // Needs a name of at least ten characters starting with "temp" and ending in
                // "_label", e.g. temp2_label, whose input file is temp2_input.
                if (name.size() < 10 || !StartsWith(name, "temp") || name.compare(name.size() - 6, 6, "_label") != 0)
                    continue;
                std::string const base = name.substr(0, name.size() - 6);
                auto const input = *directory / (base + "_input");
                auto const label = *directory / (base + "_label");
                if (!boost::filesystem::is_regular_file(input) || !boost::filesystem::is_regular_file(label))
                    continue;
                std::ifstream labelFile(label.string());
                std::string text;
                std::getline(labelFile, text);
                // A label starting with "Core " gives a per-core input, one starting with "Package
                // id" a whole-package input; any other label is ignored.
                if (StartsWith(text, "Core "))
                    files.coreTempsPaths.push_back(input.string());
                else if (StartsWith(text, "Package id"))
                    files.packageTempsPaths.push_back(input.string());
            }
        }
    }
    // Copied out while the lock is held, so callers read the files without holding it.
    cores = files.coreTempsPaths;
    packages = files.packageTempsPaths;
    // False also when the directory exists but has no core inputs; package paths are still handed
    // back in that case.
    return directory && !cores.empty();
}

// Hardware monitor inputs hold millidegrees Celsius.
float ReadTemperature(std::string const& path)
{
    errno = EOPNOTSUPP;
    std::ifstream file(path);
    if (!file.is_open())
        throw std::system_error(errno, std::system_category(), "Failed to open the hardware monitor input: " + path);
    float value = 0;
    if (!(file >> value))
        value = 0;
    // Unparsable text reads as 0; e.g. 45000 becomes 45 degrees.
    return value / 1000;
}

std::uint64_t ReadCounter(std::istream& in)
{
    std::uint64_t value = 0;
    // A failed read leaves the stream failed, so every later field of the same line reads 0 too.
    if (!(in >> value))
        value = 0;
    return value;
}

Totals ReadTotals(std::istream& in)
{
    Totals totals;
    totals.user = ReadCounter(in);
    totals.nice = ReadCounter(in);
    totals.system = ReadCounter(in);
    totals.idle = ReadCounter(in);
    return totals;
}

void UpdateState(State& state)
{
    // Every core starts absent, so cores without a line in this read drop out of the per-core
    // loads.
    state.present.assign(state.present.size(), false);
    errno = EOPNOTSUPP;
    std::ifstream file(host::ProcFile("/stat"));
    if (!file.is_open())
        throw std::system_error(errno, std::system_category(), "Failed to open the CPU status information file");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        // Skips lines not starting with "cpu"; the plain "cpu" line is the machine total.
        if (word.size() < 3 || !StartsWith(word, "cpu"))
            continue;
        if (word.size() == 3) {
            state.machine = ReadTotals(in);
            continue;
        }
        std::size_t core = 0;
        char const* first = word.data() + 3;
        char const* last = word.data() + word.size();
        auto const [end, error] = std::from_chars(first, last, core);
        // Rejects suffixes that are not a whole number and cores beyond the count found at
        // construction, e.g. cpu12 with a count of 12.
        if (error != std::errc() || end != last || core >= state.cores.size())
            continue;
        state.present[core] = true;
        state.cores[core] = ReadTotals(in);
    }
    tms times{};
    // times() counts from an arbitrary point, so only differences between samples are used.
    state.ticks = static_cast<std::int64_t>(::times(&times));
    state.user = static_cast<std::int64_t>(times.tms_utime);
    state.system = static_cast<std::int64_t>(times.tms_stime);
    state.childrenUser = static_cast<std::int64_t>(times.tms_cutime);
    state.childrenSystem = static_cast<std::int64_t>(times.tms_cstime);
}

} // namespace

struct Cpu::Impl {
    // Two samples alternate: newest indexes the latest, and the other slot is overwritten by the
    // next Update.
    struct Data {
        State states[2];
        std::uint8_t newest = 1;
    };

    Impl()
    {
        std::lock_guard lock(mutex);
        auto const cores = CountCores();
        // Both buffers get the same core count, so a core index is valid in either.
        for (auto& state : data->states) {
            state.cores.resize(cores);
            state.present.resize(cores);
        }
        data->newest = 1;
        std::vector<std::string> ignoredCores;
        std::vector<std::string> ignoredPackages;
        // Builds the temperature file cache now; the returned lists are not needed here.
        RefreshTempsFiles(ignoredCores, ignoredPackages);
        // Fills slot 1, which newest names, so the first Update compares against this baseline.
        UpdateState(data->states[1]);
        // Left empty when cpuinfo is missing; Update then tries again on each call until devices
        // are found.
        posix::ReadVendorAndProduct(devices);
    }

    void Update()
    {
        std::lock_guard lock(mutex);
        if (devices.empty())
            posix::ReadVendorAndProduct(devices);

        std::vector<std::string> corePaths;
        std::vector<std::string> packagePaths;
        temperatures.clear();
        // Core temperatures are read only when core inputs exist; package inputs are averaged on
        // their own, e.g. 50 and 60 give 55.
        if (RefreshTempsFiles(corePaths, packagePaths)) {
            for (auto const& path : corePaths)
                temperatures.push_back(ReadTemperature(path));
        }
        if (!packagePaths.empty()) {
            float sum = 0;
            for (auto const& path : packagePaths)
                sum += ReadTemperature(path);
            packageTemperature = sum / static_cast<float>(packagePaths.size());
        } else {
            packageTemperature = boost::none;
        }

        // old stays the last sample, while now is the other slot, refilled before newest flips to
        // it.
        State const& old = data->states[data->newest];
        State& now = data->states[data->newest ^ 1];
        UpdateState(now);
        data->newest ^= 1;

        std::size_t const present = static_cast<std::size_t>(std::count(now.present.begin(), now.present.end(), true));
        totalLoad = Load(now.machine, old.machine);
        totalLoads.clear();
        totalLoads.reserve(present);
        // Cores absent from this sample are skipped, so the vector holds one value per present
        // core in core order, not one per core index.
        for (std::size_t core = 0; core < now.cores.size(); ++core) {
            if (now.present[core])
                totalLoads.push_back(Load(now.cores[core], old.cores[core]));
        }

        // Ticks used since the last sample by the process and by its reaped children, in user and
        // system mode.
        std::int64_t const used = Delta(now.user, old.user) + Delta(now.system, old.system)
                                  + Delta(now.childrenUser, old.childrenUser)
                                  + Delta(now.childrenSystem, old.childrenSystem);
        std::int64_t const ticks = Delta(now.ticks, old.ticks);
        float const cpu = static_cast<float>(used);
        float const elapsed = static_cast<float>(ticks);
        // e.g. 50 ticks used over 100 elapsed is 0.5, which over 4 present cores gives 0.125; with
        // no elapsed ticks, any use counts as a full 1.
        float const share = elapsed == 0 ? (cpu != 0 ? 1.0f : 0.0f) : cpu / elapsed;
        // Without any core line in the sample there is nothing to share the time among.
        processLoads.assign(1, present == 0 ? 0.0f : share / static_cast<float>(present));
    }

    std::vector<float> totalLoads;
    boost::optional<float> totalLoad;
    // Holds a single value, replaced on every Update.
    std::vector<float> processLoads{0.0f};
    std::vector<float> temperatures;
    boost::optional<float> packageTemperature;
    std::vector<cpu::Device> devices;
    // Guards every field above; mutable so the const getters can lock it.
    mutable std::mutex mutex;
    std::shared_ptr<Data> data = std::make_shared<Data>();
};

Cpu::Cpu() : impl_(std::make_unique<Impl>())
{
    // Takes a first sample at once, measured against the baseline read in Impl's constructor.
    impl_->Update();
}

// Builds and samples a fresh Impl first, so the source still holds a working one after the swap.
Cpu::Cpu(Cpu&& other) : Cpu()
{
    swap(*this, other);
}

// Takes its argument by value, so the old Impl leaves with other when it is destroyed.
Cpu& Cpu::operator=(Cpu other) noexcept
{
    swap(*this, other);
    return *this;
}

Cpu::~Cpu() = default;

void swap(Cpu& a, Cpu& b) noexcept
{
    a.impl_.swap(b.impl_);
}

void Cpu::Update()
{
    // A missing Impl is rebuilt, which also reads a baseline sample before this update runs.
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    impl_->Update();
}

std::vector<cpu::Device> const& Cpu::GetDevices() const
{
    if (!impl_)
        return EmptyDevices;
    std::lock_guard lock(impl_->mutex);
    return impl_->devices;
}

std::vector<float> const& Cpu::GetTotalLoads() const
{
    if (!impl_)
        return Empty;
    std::lock_guard lock(impl_->mutex);
    return impl_->totalLoads;
}

float Cpu::GetTotalLoad() const
{
    if (!impl_)
        return 0;
    std::lock_guard lock(impl_->mutex);
    // Falls back to the mean of the per-core loads while no machine total has been computed.
    return impl_->totalLoad ? *impl_->totalLoad : Mean(impl_->totalLoads);
}

std::vector<float> const& Cpu::GetProcessLoads() const
{
    if (!impl_)
        return Empty;
    std::lock_guard lock(impl_->mutex);
    return impl_->processLoads;
}

float Cpu::GetProcessLoad() const
{
    if (!impl_)
        return 0;
    std::lock_guard lock(impl_->mutex);
    return Mean(impl_->processLoads);
}

std::vector<float> const& Cpu::GetTemperatures() const
{
    if (!impl_)
        return Empty;
    std::lock_guard lock(impl_->mutex);
    return impl_->temperatures;
}

float Cpu::GetTemperature() const
{
    if (!impl_)
        return 0;
    std::lock_guard lock(impl_->mutex);
    // The package average takes precedence over the mean of core temperatures; the result is 0
    // when neither exists.
    return impl_->packageTemperature ? *impl_->packageTemperature : Mean(impl_->temperatures);
}

boost::json::object Cpu::ToJson() const
{
    // Floats are widened to double for the JSON numbers.
    auto numbers = [](std::vector<float> const& values) {
        boost::json::array array;
        for (float value : values)
            array.emplace_back(static_cast<double>(value));
        return array;
    };
    boost::json::array devices;
    // Each getter takes the lock on its own; ToJson itself holds none.
    for (auto const& device : GetDevices())
        devices.emplace_back(device.ToJson());
    boost::json::object json;
    json["devices"] = std::move(devices);
    json["totals"] = numbers(GetTotalLoads());
    json["total"] = static_cast<double>(GetTotalLoad());
    json["processes"] = numbers(GetProcessLoads());
    json["process"] = static_cast<double>(GetProcessLoad());
    json["temperatures"] = numbers(GetTemperatures());
    json["temperature"] = static_cast<double>(GetTemperature());
    return json;
}

} // namespace qor::system::resource
