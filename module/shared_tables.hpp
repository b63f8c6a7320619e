// What the process-wide tables of the bridge (subclass_table.hpp, handler_slots.hpp) share.
//
// The threads of the process share them: an entry is taken with a compare-exchange, so that two
// threads never take the same one, and entries never move and are never freed, so a lookup on
// one thread never meets an entry half-moved by another. Each is a template over the platform's
// types, which the bridge fills in and the unit tests replace with plain ones.
#pragma once

namespace tovrel {

// A parameter of exactly type T, not deduced from the argument (which converts to it).
template <class T> struct ExactlyOf { using type = T; };
template <class T> using Exactly = typename ExactlyOf<T>::type;

} // namespace tovrel
