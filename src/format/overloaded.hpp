#pragma once

namespace stockrill {

// Builds one visitor for std::visit out of several lambdas.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Aggregate deduction needs this guide on compilers older than clang 17.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace stockrill
