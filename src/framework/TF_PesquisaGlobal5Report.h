#pragma once

#include "TF_PesquisaBase.h"

class QCheckBox;
class QIdentityProxyModel;

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;     // 0-based column returned per selected row
    QVariant DefaultField = 2;    // 1-based preselected search column
    QVariant DefaultOperator = 3; // 1-based preselected operator
    QString nomeCampoAtivo;       // active-flag column (1 = active)
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false; // multiple selection through the column SEL
    bool EscondeCheckAtivoInativo = false;
};

// The look-up of reports: an active/inactive filter and multiple selection;
// returns a list of texts.
class TF_PesquisaGlobal5Report : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;
    QWidget *pnlAtivo;
    QCheckBox *ckbAtivos;
    QCheckBox *ckbInativos;
    QWidget *pnlSelecao;
    QPushButton *btnSelecionarTodos;
    QPushButton *btnDesmarcarTodos;
    QPushButton *btnInverterSelecao;

    // The texts of the chosen rows; empty on cancel or error.
    QStringList Open();

    void Pesquisar() override;
    // A double click selects the row and confirms.
    void duploClique() override;
    void SelecionarTodos() { marca(0); }
    void DesmarcarTodos() { marca(1); }
    void InverterSelecao() { marca(2); }

protected:
    QStringList colunasPesquisa() const override;
    QStringList condicoesExtras() const override;
    bool confirmaLinhaUnica() const override { return true; }
    void CliqueTitulo(int) override {}

private:
    void marca(int modo);
    void configuraGrade();
    QStringList resultado();
    bool m_filtroAtivo = false;
    QIdentityProxyModel *m_proxy = nullptr;
};
