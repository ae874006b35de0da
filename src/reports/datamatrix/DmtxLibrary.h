#pragma once
// Run-time binding of libdmtx: the library is opened once per process on first use (never linked),
// only the entry points the encoder calls are resolved, and the handle is released at exit.
// When the file is missing or lacks an entry point the binding reports "not loaded" with a reason,
// and no entry point is ever called.
#include <QByteArray>
#include <QString>

struct DmtxEncode_struct;

namespace vz::dmtx {

// File opened by the platform's library search.
inline constexpr const char* DefaultLibraryFile = "libdmtx.so.0";

struct TDmtxEntryPoints {
    DmtxEncode_struct* (*EncodeCreate)() = nullptr;
    unsigned int (*EncodeDestroy)(DmtxEncode_struct** enc) = nullptr;
    unsigned int (*EncodeSetProp)(DmtxEncode_struct* enc, int prop, int value) = nullptr;
    unsigned int (*EncodeDataMatrix)(DmtxEncode_struct* enc, int n, unsigned char* s) = nullptr;
    unsigned int (*EncodeDataMosaic)(DmtxEncode_struct* enc, int n, unsigned char* s) = nullptr;
};

class TDmtxLibrary {
public:
    explicit TDmtxLibrary(const QByteArray& fileName);
    ~TDmtxLibrary();
    TDmtxLibrary(const TDmtxLibrary&) = delete;
    TDmtxLibrary& operator=(const TDmtxLibrary&) = delete;

    bool Loaded() const { return FLoaded; }
    // Why the library is not loaded (Portuguese, names the file); empty when loaded.
    const QString& ErrorMessage() const { return FError; }
    const QByteArray& FileName() const { return FFileName; }
    // Only valid while Loaded().
    const TDmtxEntryPoints& Api() const { return FApi; }

    // The process-wide binding, opened with DefaultLibraryFile on the first call.
    static const TDmtxLibrary& Instance();
    // Tests: replaces the process-wide binding with one opened from `fileName`.
    static void ReloadInstanceForTesting(const QByteArray& fileName);

private:
    QByteArray FFileName;
    void* FHandle = nullptr;
    bool FLoaded = false;
    QString FError;
    TDmtxEntryPoints FApi;
};

// True when the process-wide binding is usable.
inline bool DmtxLoaded()
{
    return TDmtxLibrary::Instance().Loaded();
}

} // namespace vz::dmtx
