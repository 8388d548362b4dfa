// Target paths: the address of a module, media source, media sink or remote
// thing as "/"-separated parts.
//
// Targets are plain values and not synchronised; a target shared between
// threads is only read. Getters never validate: a path with too few parts
// yields "" or 0.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace Halvoran::Application::Core {

class QzTarget {
public:
    QzTarget() = default;
    // Split on "/" when `split` is set, else the whole text is one part.
    QzTarget(std::string const& text, bool split);
    QzTarget(QzTarget const&) = default;
    QzTarget(QzTarget&&) noexcept = default;
    QzTarget& operator=(QzTarget const&) = default;
    QzTarget& operator=(QzTarget&&) noexcept = default;
    virtual ~QzTarget() = default;

    // No parts for an empty text, else the text as its one part.
    static std::vector<std::string> Construct(std::string const& text);
    // Empty pieces between separators and before a leading one are parts;
    // one trailing separator adds no empty part ("a/" is a, "a//" is a and "").
    static std::vector<std::string> Split(std::string const& text, char separator);

    std::vector<std::string> const& PathParts() const { return m_parts; }
    // Parts [start, end) joined with "/". An end of 0, below start or past
    // the last part means up to the last part.
    std::string GetTarget(int start, int end) const;

    bool operator==(QzTarget const& other) const { return m_parts == other.m_parts; }

protected:
    int PartCount() const { return static_cast<int>(m_parts.size()); }
    // Part i, or "" when the path has no such part.
    std::string Part(int index) const;
    // Appends `part` whole, even when it contains "/".
    void Append(std::string part) { m_parts.push_back(std::move(part)); }
    void AppendSplit(std::string const& text);

    std::vector<std::string> m_parts;
};

// "{" parts separated by "," "}".
std::ostream& operator<<(std::ostream& os, QzTarget const& target);

class QzModuleTarget : public QzTarget {
public:
    QzModuleTarget() = default;
    explicit QzModuleTarget(std::string const& path);

    std::string GetModule() const { return Part(0); }
};

// A target reached through a remote node: two node parts, then the local target.
class QzRemoteTarget : public QzTarget {
public:
    QzRemoteTarget() = default;
    explicit QzRemoteTarget(std::string const& path);

    std::string GetLocalTarget() const;
};

} // namespace Halvoran::Application::Core
