#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Param;
}

// Texts of the box checks' messages, written as the plant's workstations show
// them (decimal comma, day/month/year).

// A number in its shortest form: "2,5", "15".
QString TextoNumeroCaixa(double valor);
QString TextoNumeroCaixa(const QVariant &valor);
// A number through a picture of the kind "0.000", "#####0.00" or "#,##0.000":
// the digits after the point are fixed, a comma asks for thousands groups.
QString FormataFloatCaixa(const QString &formato, double valor);
// Day/month/year.
QString TextoDataCaixa(const QDateTime &dt);
// Day/month/year, followed by the time when it is not midnight.
QString TextoDataHoraCaixa(const QDateTime &dt);

// A request date (days since 1899-12-30, or a date, or text) as a date-time;
// invalid when unassigned or null.
QDateTime DataDoPedido(const QVariant &valor);

// Binds a request value as a number, or null when it is unassigned, null, or
// (when zeroIsNull) zero.
void BindNumero(db::Param &p, const QVariant &valor, bool zeroIsNull = false);
// Binds the date part of a date-time, or null when invalid.
void BindData(db::Param &p, const QDateTime &dt);
// Binds a text, or null when unassigned or null.
void BindTexto(db::Param &p, const QVariant &valor);
