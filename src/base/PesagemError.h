#pragma once

#include <QString>
#include <exception>

// Every error the module raises carries an operator-readable (Portuguese) text.
// Handlers that catch it show message(); errors nobody catches reach the error window.
class PesagemError : public std::exception
{
public:
    explicit PesagemError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A statement the database refused. message() is the driver's text, as the host's
// error translation expects it; sql() is the statement before adaptation.
class DbError : public PesagemError
{
public:
    DbError(QString message, QString sql = {}) : PesagemError(std::move(message)), m_sql(std::move(sql)) {}
    const QString &sql() const noexcept { return m_sql; }

private:
    QString m_sql;
};
