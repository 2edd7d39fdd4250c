#pragma once

// A power cut for a station process on the embedded host database: a SQLite
// file system layer (a VFS over the default one) that keeps what SQLite writes
// to the chosen files in memory until SQLite syncs them, as the operating
// system's page cache does. Killing the process then loses exactly what a
// power cut may lose: every write not yet synced. The files whose writes are
// held are those whose name ends with one of the given endings (the main file
// "host.db" and its "host.db-wal", say); the others go to disk at once, as
// the page cache is allowed to write some files back before others.

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace corte {

struct Escrita {
    sqlite3_int64 posicao;
    QByteArray dados;
};

struct Arquivo {
    sqlite3_file base;
    sqlite3_file *real;
    bool retido;
    std::vector<Escrita> *pendentes;
};

inline sqlite3_vfs *&vfsReal()
{
    static sqlite3_vfs *v = nullptr;
    return v;
}

inline QStringList &finais()
{
    static QStringList f;
    return f;
}

inline Arquivo *arq(sqlite3_file *f)
{
    return reinterpret_cast<Arquivo *>(f);
}

inline sqlite3_int64 tamanhoLogico(Arquivo *a)
{
    sqlite3_int64 t = 0;
    a->real->pMethods->xFileSize(a->real, &t);
    for (const Escrita &e : *a->pendentes)
        t = std::max<sqlite3_int64>(t, e.posicao + e.dados.size());
    return t;
}

inline int descarrega(Arquivo *a)
{
    for (const Escrita &e : *a->pendentes) {
        const int rc = a->real->pMethods->xWrite(a->real, e.dados.constData(), int(e.dados.size()), e.posicao);
        if (rc != SQLITE_OK)
            return rc;
    }
    a->pendentes->clear();
    return SQLITE_OK;
}

inline int xClose(sqlite3_file *f)
{
    Arquivo *a = arq(f);
    descarrega(a);
    const int rc = a->real->pMethods ? a->real->pMethods->xClose(a->real) : SQLITE_OK;
    delete a->pendentes;
    sqlite3_free(a->real);
    return rc;
}

inline int xRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 pos)
{
    Arquivo *a = arq(f);
    int rc = a->real->pMethods->xRead(a->real, buf, n, pos);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    if (a->pendentes->empty())
        return rc;
    auto *p = static_cast<char *>(buf);
    for (const Escrita &e : *a->pendentes) {
        const sqlite3_int64 ini = std::max(pos, e.posicao);
        const sqlite3_int64 fim = std::min<sqlite3_int64>(pos + n, e.posicao + e.dados.size());
        if (ini < fim)
            std::memcpy(p + (ini - pos), e.dados.constData() + (ini - e.posicao), size_t(fim - ini));
    }
    return pos + n <= tamanhoLogico(a) ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}

inline int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 pos)
{
    Arquivo *a = arq(f);
    if (!a->retido)
        return a->real->pMethods->xWrite(a->real, buf, n, pos);
    a->pendentes->push_back({pos, QByteArray(static_cast<const char *>(buf), n)});
    return SQLITE_OK;
}

inline int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    Arquivo *a = arq(f);
    const int rc = descarrega(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xTruncate(a->real, size);
}

inline int xSync(sqlite3_file *f, int flags)
{
    Arquivo *a = arq(f);
    const int rc = descarrega(a);
    return rc != SQLITE_OK ? rc : a->real->pMethods->xSync(a->real, flags);
}

inline int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    *size = tamanhoLogico(arq(f));
    return SQLITE_OK;
}

inline int xLock(sqlite3_file *f, int l)
{
    return arq(f)->real->pMethods->xLock(arq(f)->real, l);
}
inline int xUnlock(sqlite3_file *f, int l)
{
    return arq(f)->real->pMethods->xUnlock(arq(f)->real, l);
}
inline int xCheckReservedLock(sqlite3_file *f, int *r)
{
    return arq(f)->real->pMethods->xCheckReservedLock(arq(f)->real, r);
}
inline int xFileControl(sqlite3_file *f, int op, void *p)
{
    return arq(f)->real->pMethods->xFileControl(arq(f)->real, op, p);
}
inline int xSectorSize(sqlite3_file *f)
{
    return arq(f)->real->pMethods->xSectorSize(arq(f)->real);
}
inline int xDeviceCharacteristics(sqlite3_file *f)
{
    return arq(f)->real->pMethods->xDeviceCharacteristics(arq(f)->real);
}
inline int xShmMap(sqlite3_file *f, int i, int sz, int ext, void volatile **p)
{
    return arq(f)->real->pMethods->xShmMap(arq(f)->real, i, sz, ext, p);
}
inline int xShmLock(sqlite3_file *f, int o, int n, int fl)
{
    return arq(f)->real->pMethods->xShmLock(arq(f)->real, o, n, fl);
}
inline void xShmBarrier(sqlite3_file *f)
{
    arq(f)->real->pMethods->xShmBarrier(arq(f)->real);
}
inline int xShmUnmap(sqlite3_file *f, int del)
{
    return arq(f)->real->pMethods->xShmUnmap(arq(f)->real, del);
}
// No memory-mapped reads: they would pass by the writes held here.
inline int xFetch(sqlite3_file *, sqlite3_int64, int, void **pp)
{
    *pp = nullptr;
    return SQLITE_OK;
}
inline int xUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

inline const sqlite3_io_methods *metodos()
{
    static const sqlite3_io_methods m = {3,
                                         xClose,
                                         xRead,
                                         xWrite,
                                         xTruncate,
                                         xSync,
                                         xFileSize,
                                         xLock,
                                         xUnlock,
                                         xCheckReservedLock,
                                         xFileControl,
                                         xSectorSize,
                                         xDeviceCharacteristics,
                                         xShmMap,
                                         xShmLock,
                                         xShmBarrier,
                                         xShmUnmap,
                                         xFetch,
                                         xUnfetch};
    return &m;
}

inline int xOpen(sqlite3_vfs *, sqlite3_filename nome, sqlite3_file *f, int flags, int *outFlags)
{
    sqlite3_vfs *r = vfsReal();
    Arquivo *a = arq(f);
    a->base.pMethods = nullptr;
    a->real = static_cast<sqlite3_file *>(sqlite3_malloc(r->szOsFile));
    std::memset(a->real, 0, size_t(r->szOsFile));
    const int rc = r->xOpen(r, nome, a->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(a->real);
        return rc;
    }
    a->retido = false;
    const QString n = nome ? QString::fromUtf8(nome) : QString();
    for (const QString &fim : finais())
        if (n.endsWith(fim))
            a->retido = true;
    a->pendentes = new std::vector<Escrita>;
    a->base.pMethods = metodos();
    return SQLITE_OK;
}

// Installs the layer as the default file system of SQLite in this process,
// before any connection opens; writes to the files whose name ends with one of
// the endings stay in memory until synced.
inline void instala(const QStringList &finaisRetidos)
{
    static sqlite3_vfs vfs;
    finais() = finaisRetidos;
    vfsReal() = sqlite3_vfs_find(nullptr);
    vfs = *vfsReal();
    vfs.zName = "corte-energia";
    vfs.szOsFile = int(sizeof(Arquivo));
    vfs.xOpen = xOpen;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace corte
