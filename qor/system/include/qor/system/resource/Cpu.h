// Cpu: a monitor of the device's processor.
//
// Each Update samples the kernel's CPU time counters (<proc root>/stat) and
// works out, for the interval since the previous sample, the load of every
// core, of the whole machine and the share of processor time this process
// used; it also reads the coretemp hardware monitor's temperatures. Loads
// are fractions (0 to 1), temperatures degrees Celsius. No thread, no timer:
// the caller decides when to update.
//
// Each monitor has its own mutex: Update and the single-value readers lock
// it. The list readers return references to the monitor's own lists: do not
// read them while another thread updates the same monitor. Monitors share
// the process-wide temperature file lists: do not update two monitors at
// once on different threads.
#pragma once

#include <qor/system/Export.h>
#include <qor/system/resource/cpu/Device.h>

#include <boost/json/object.hpp>

#include <memory>
#include <vector>

namespace qor::system::resource {

class QOR_SYSTEM_API Cpu {
public:
    // Takes a first sample and runs one Update over the short interval after it.
    Cpu();
    // Builds a fresh monitor and exchanges it with `other`, which keeps working.
    Cpu(Cpu&& other);
    Cpu& operator=(Cpu other) noexcept;
    ~Cpu();

    // std::system_error when <proc root>/stat or a temperature input cannot be opened.
    void Update();

    std::vector<cpu::Device> const& GetDevices() const;
    // Per-core loads of the cores present in the latest sample, in core order.
    std::vector<float> const& GetTotalLoads() const;
    float GetTotalLoad() const;
    std::vector<float> const& GetProcessLoads() const;
    float GetProcessLoad() const;
    std::vector<float> const& GetTemperatures() const;
    // The package temperature, or the mean of the core temperatures.
    float GetTemperature() const;

    // {"devices", "totals", "total", "processes", "process", "temperatures", "temperature"}
    boost::json::object ToJson() const;

    QOR_SYSTEM_API friend void swap(Cpu& a, Cpu& b) noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system::resource
