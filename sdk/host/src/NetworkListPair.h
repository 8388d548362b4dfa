// The pair of transactional lists (IPv4, IPv6) behind the name-server and
// gateway settings.
#pragma once

#include <halvoran/application/core/QzParam.h>

#include <vector>

namespace Halvoran::Application::Core::Detail {

template <typename Element>
class NetworkListPair {
public:
    using List = std::vector<Element>;

    NetworkListPair() = default;
    NetworkListPair(List const& ipv4, List const& ipv6) : m_ipv4(ipv4), m_ipv6(ipv6) {}

    // Copies the current list, appends the element and writes the whole list back through
    // SetValue; duplicates are appended as given.
    static void Append(QzParam<List>& list, Element const& element)
    {
        auto values = list.Value();
        values.push_back(element);
        list.SetValue(values);
    }

    bool HasChanges() const { return m_ipv4.HasChanges() || m_ipv6.HasChanges(); }

    void CommitChanges()
    {
        m_ipv4.CommitChanges();
        m_ipv6.CommitChanges();
    }

    void RollbackChanges()
    {
        m_ipv4.RollbackChanges();
        m_ipv6.RollbackChanges();
    }

    // Equality looks only at Value() of each list, element by element in order; IPv4 is compared
    // first and a mismatch there skips the IPv6 comparison.
    bool operator==(NetworkListPair const& other) const
    {
        if (m_ipv4.Value() != other.m_ipv4.Value())
            return false;
        return m_ipv6.Value() == other.m_ipv6.Value();
    }

    // Public so the wrapping Impl classes can read and write each list directly.
    QzParam<List> m_ipv4;
    QzParam<List> m_ipv6;
};

} // namespace Halvoran::Application::Core::Detail
