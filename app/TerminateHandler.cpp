// What the program does when the C++ runtime gives up (an exception nothing catches, which the
// window procedures never let happen): it aborts, as the runtime's own default handler does.
// That default first writes the exception's type name to standard error, which a windowed
// program does not have, and for that it brings the C++ name demangler (some 40 KB) into the
// exe. Defining the handler here keeps the library's out of the link.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
