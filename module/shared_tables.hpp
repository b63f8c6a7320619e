// What the process-wide tables of the bridge (subclass_table.hpp, handler_slots.hpp) share: each
// is a template over the platform's types, which the bridge fills in and the unit tests replace
// with plain ones. How threads share them: docs/module.md, "The bridge's rules".
#pragma once

namespace tovrel {

// A parameter of exactly type T, not deduced from the argument (which converts to it).
template <class T> struct ExactlyOf { using type = T; };
template <class T> using Exactly = typename ExactlyOf<T>::type;

} // namespace tovrel
