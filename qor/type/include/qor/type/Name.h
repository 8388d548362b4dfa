// Name: the dotted name under which a type is known, one definition shared by
// every library that sees it. Each named type specialises it:
//
//   template <>
//   struct qor::type::Name<my::Colour> {
//       static constexpr char const* Value = "my.Colour";
//   };
#pragma once

namespace qor::type {

template <typename T>
struct Name;

} // namespace qor::type
