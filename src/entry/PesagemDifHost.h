#ifndef PESAGEMDIF_HOST_H
#define PESAGEMDIF_HOST_H

/*
 * What the host program passes to the module. The module is a shared library
 * ("libPesagemDIF.so", "PesagemDIF.dll") with three exported procedures:
 *
 *   void DBSync(void *ignored1, void *handle, void *ignored3);
 *   void Ex_F_PesagemDIF(void *ignored, unsigned char modal);
 *   void LibExit(void);
 *
 * The module and the host share one Qt (the same QApplication, the same
 * process-wide registry of Qt SQL connections). DBSync's handle points to a
 * PesagemDifSessaoHost that names the host's open connection in that registry:
 * the module's statements then run in the host's own database session. A
 * background label job needs a connection of its own on its thread: the module
 * clones the host's connection (same driver and settings) and, when the host
 * gives one, calls preparaConexao on the clone (a QSqlDatabase *) so it gets the
 * same session setup as the host's (the SQLite stand-in registers its functions
 * and attaches its schemas there).
 */

#ifdef __cplusplus
extern "C" {
#endif

struct PesagemDifSessaoHost {
    unsigned int tamanho;                       /* sizeof(struct PesagemDifSessaoHost) */
    const char *conexao;                        /* Qt SQL connection name of the host's session */
    void (*preparaConexao)(void *qSqlDatabase); /* may be null */
};

typedef void (*PesagemDif_DBSync)(void *, void *, void *);
typedef void (*PesagemDif_Ex_F_PesagemDIF)(void *, unsigned char);
typedef void (*PesagemDif_LibExit)(void);

#ifdef __cplusplus
}
#endif

#endif
