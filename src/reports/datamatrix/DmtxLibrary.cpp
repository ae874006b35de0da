/*
 * Opens the DataMatrix library at run time and resolves its five encoder entry points; any failure
 * leaves a Portuguese reason in FError and Loaded() false. A single process-wide instance is
 * created under a mutex on the first Instance() call and held in a static unique_ptr.
 */
#include "reports/datamatrix/DmtxLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace vz::dmtx {

namespace {

std::mutex& instanceMutex()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<TDmtxLibrary>& instanceSlot()
{
    static std::unique_ptr<TDmtxLibrary> slot; // released at exit, closing the library
    return slot;
}

} // namespace

TDmtxLibrary::TDmtxLibrary(const QByteArray& fileName) : FFileName(fileName)
{
    // RTLD_NOW resolves all symbols when the file is opened, and RTLD_LOCAL keeps them out of the
    // global symbol namespace.
    FHandle = dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* why = dlerror();
        FError =
            QStringLiteral("A biblioteca DataMatrix \"%1\" não foi encontrada; os códigos DataMatrix não "
                           "podem ser gerados (%2).")
                .arg(QString::fromLocal8Bit(fileName), QString::fromLocal8Bit(why ? why : ""));
        return;
    }
    bool ok = true;
    // After the first missing symbol, binding stops. dlerror() is cleared before each dlsym call.
    auto bind = [&](auto& slot, const char* name) {
        if (!ok) return;
        dlerror();
        void* p = dlsym(FHandle, name);
        if (!p) {
            ok = false;
            FError =
                QStringLiteral("A biblioteca DataMatrix \"%1\" não tem a função %2; os códigos DataMatrix "
                               "não podem ser gerados.")
                    .arg(QString::fromLocal8Bit(fileName), QString::fromLatin1(name));
            return;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
    bind(FApi.EncodeCreate, "dmtxEncodeCreate");
    bind(FApi.EncodeDestroy, "dmtxEncodeDestroy");
    bind(FApi.EncodeSetProp, "dmtxEncodeSetProp");
    bind(FApi.EncodeDataMatrix, "dmtxEncodeDataMatrix");
    bind(FApi.EncodeDataMosaic, "dmtxEncodeDataMosaic");
    // One missing entry point discards all of them and closes the handle, so Api() holds only
    // nulls.
    if (!ok) {
        FApi = {};
        dlclose(FHandle);
        FHandle = nullptr;
        return;
    }
    FLoaded = true;
}

TDmtxLibrary::~TDmtxLibrary()
{
    if (FHandle) dlclose(FHandle);
}

const TDmtxLibrary& TDmtxLibrary::Instance()
{
    // The lock ensures only one binding is created even when several threads call this first.
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<TDmtxLibrary>(QByteArray(DefaultLibraryFile));
    return *slot;
}

void TDmtxLibrary::ReloadInstanceForTesting(const QByteArray& fileName)
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    // The earlier binding is destroyed here, and its library closed.
    instanceSlot() = std::make_unique<TDmtxLibrary>(fileName);
}

} // namespace vz::dmtx
