// The few C++ runtime functions the self-extractor needs, in forms that never throw, so that the C++
// runtime can be linked in statically without its exception machinery and the stub needs nothing at
// run time but the C library. The stub is built without exceptions: where the runtime would throw, the
// program ends, and a failed allocation goes to the new-handler, which ends the stub with its own status.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void Abandon(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void* AllocateOrCallHandler(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) Abandon("out of memory");
    handler();
  }
}

void* AllocateOrNull(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

void* operator new(std::size_t size) { return AllocateOrCallHandler(size); }
void* operator new[](std::size_t size) { return AllocateOrCallHandler(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace std {

void __throw_bad_alloc() { Abandon("out of memory"); }
void __throw_bad_array_new_length() { Abandon("out of memory"); }
void __throw_length_error(const char* what) { Abandon(what); }
void __throw_logic_error(const char* what) { Abandon(what); }
void __throw_out_of_range(const char* what) { Abandon(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Abandon(what); }
void __throw_invalid_argument(const char* what) { Abandon(what); }
void __throw_system_error(int) { Abandon("system error"); }
void __throw_bad_function_call() { Abandon("bad function call"); }

}  // namespace std

extern "C" void __cxa_pure_virtual() { Abandon("pure virtual call"); }
