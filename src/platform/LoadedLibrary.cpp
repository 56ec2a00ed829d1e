#include "platform/LoadedLibrary.h"

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const char* soname) : m_soname(soname) {
    // The library stays loaded for the rest of the run: the pointers taken from it are kept.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_missing = QString::fromLocal8Bit(dlerror());
}

void* LoadedLibrary::symbol(const char* name) {
    if (!m_handle)
        return nullptr;
    void* found = dlsym(m_handle, name);
    if (!found && m_missing.isEmpty())
        m_missing = QStringLiteral("%1 没有函数 %2").arg(QLatin1String(m_soname), QLatin1String(name));
    return found;
}
