/*
 * Pairs each kind of Windows handle, key or allocation with the call that releases it, and names a
 * UniqueAny type that carries that releaser. The releasers are plain inline functions (or a
 * function template for COM interfaces) so that each can be passed to UniqueAny as a template
 * argument. Kernel handles go in through OwnHandle, so null is the one empty value whichever way
 * the opening call reports failure.
 */
#pragma once
// Owners of the Windows kernel, registry, service and shell handles used by the system module.
#include <windows.h>
#include <shlobj.h>

#include "base/UniqueAny.h"

namespace handles_detail {
inline void CloseKernelHandle(HANDLE h) { ::CloseHandle(h); }
inline void CloseRegKey(HKEY key) { ::RegCloseKey(key); }
inline void CloseScHandle(SC_HANDLE h) { ::CloseServiceHandle(h); }
// Shell item ID lists and other COM task memory are both freed with CoTaskMemFree; the two aliases
// keep their pointer types apart.
inline void FreeItemIdList(LPITEMIDLIST items) { ::CoTaskMemFree(items); }
inline void FreeLocal(HLOCAL p) { ::LocalFree(p); }
inline void FreeSid(PSID sid) { ::FreeSid(sid); }
inline void UnloadModule(HMODULE module) { ::FreeLibrary(module); }
inline void FreeCoTaskMem(void* p) { ::CoTaskMemFree(p); }
template <typename Interface>
void ReleaseCom(Interface* p) { p->Release(); }
}  // namespace handles_detail

// Null when empty: functions that fail with INVALID_HANDLE_VALUE go through OwnHandle.
using UniqueHandle = UniqueAny<HANDLE, handles_detail::CloseKernelHandle>;
// CreateFile-style calls report failure as INVALID_HANDLE_VALUE rather than null; mapping it to
// null lets a failed open test false like every other empty owner.
inline UniqueHandle OwnHandle(HANDLE h) { return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }
using UniqueHkey = UniqueAny<HKEY, handles_detail::CloseRegKey>;
using UniqueScHandle = UniqueAny<SC_HANDLE, handles_detail::CloseScHandle>;
using UniqueItemIdList = UniqueAny<LPITEMIDLIST, handles_detail::FreeItemIdList>;
using UniqueLocal = UniqueAny<HLOCAL, handles_detail::FreeLocal>;
using UniqueSid = UniqueAny<PSID, handles_detail::FreeSid>;
using UniqueModule = UniqueAny<HMODULE, handles_detail::UnloadModule>;
using UniqueCoTaskMem = UniqueAny<void*, handles_detail::FreeCoTaskMem>;
template <typename Interface>
using UniqueCom = UniqueAny<Interface*, handles_detail::ReleaseCom<Interface>>;
