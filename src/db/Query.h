#pragma once

#include "FieldType.h"
#include "Param.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {

class Query;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// A handle on one column of the current row of a Query.
class Field
{
public:
    Field(Query *q, int index) : m_q(q), m_index(index) {}
    QString name() const;
    int index() const { return m_index; }
    FieldType type() const;
    QVariant value() const;
    QVariant oldValue() const; // the value as read (or as last applied)
    bool isNull() const { return value().isNull(); }
    QString displayText() const; // the value as the grid shows it (display format applied)
    QString asString() const { return variantToText(value()); }
    double asFloat() const { return variantToDouble(value()); }
    qint64 asInteger() const;
    QDateTime asDateTime() const { return variantToDateTime(value()); }
    bool asBoolean() const { return asFloat() != 0.0; }
    bool isLargeObject() const { return type() == FieldType::Blob || type() == FieldType::Memo; }
    bool modifiedMark() const; // large objects: set when written since read

    // Only in Edit or Insert state.
    void setValue(const QVariant &v) const;
    void setAsString(const QString &v) const { setValue(v); }
    void setAsFloat(double v) const { setValue(v); }
    void setAsDateTime(const QDateTime &v) const { setValue(v); }
    void clear() const { setValue(QVariant()); }

private:
    Query *m_q;
    int m_index;
};

// The statements that apply a cached dataset's changes. Parameters named like a
// field take the row's current value; parameters named OLD_<field> take the value
// as read.
struct UpdateSql {
    QString insertSql;
    QString modifySql;
    QString deleteSql;
    bool isEmpty() const { return insertSql.isEmpty() && modifySql.isEmpty() && deleteSql.isEmpty(); }
};

// A statement on a named connection ("Data_Base" by default) and, once opened, the
// dataset it returned, held in memory. The text is kept as lines so callers can
// find and replace marked sections ("/* Clausula WHERE */"). Every execution is
// traced and, on SQLite, adapted from the ERP's dialect.
//
// Editing follows the ERP's datasets: edit()/insert()/append() change the state,
// post() stores the row; with cached updates the changes stay in memory until
// applyUpdates() runs the UpdateSql statements, otherwise post()/remove() apply
// them at once.
class Query
{
public:
    explicit Query(QString databaseName = QStringLiteral("Data_Base"));
    Query(const QString &databaseName, const QString &sqlText);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    const QString &databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // The statement text as lines. Editing the lines through sql() is allowed
    // while the query is closed; parameters follow the text.
    QStringList &sql()
    {
        m_paramsDirty = true;
        return m_sql;
    }
    const QStringList &sql() const { return m_sql; }
    void setSql(const QString &text);
    void setSql(const QStringList &lines);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    Params &params();
    Param &paramByName(const QString &name) { return params().byName(name); }

    // A text that must never reach a log (a role password): the trace shows
    // "********" in its place.
    void setTraceSecret(const QString &secret) { m_traceSecret = secret; }

    // Runs a statement that returns rows and positions on the first.
    void open();
    // Runs a statement that returns no rows; the number of rows it changed.
    int execSql();
    void close();
    bool isOpen() const { return m_state != DataSetState::Inactive; }
    bool active() const { return isOpen(); }

    // Navigation over the rows read.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return visibleCount() == 0; }
    int recordCount() const { return visibleCount(); }
    int recNo() const { return m_current; } // 0-based position among visible rows, -1 when none
    void moveTo(int recNo);

    int fieldCount() const { return int(m_fieldNames.size()); }
    const QStringList &fieldNames() const { return m_fieldNames; }
    Field field(int index);
    Field fieldByName(const QString &name); // throws DbError when missing
    std::optional<Field> findField(const QString &name);
    // The value of a column in any visible row (for grids).
    QVariant valueAt(int recNo, int column) const;
    FieldType fieldType(int column) const;
    void setFieldType(int column, FieldType t); // declares a column as date, memo...

    // Moves to the first row whose column holds value (numbers compare as
    // numbers, anything else as text; null finds null). False, and the current
    // row unchanged, when no row holds it.
    bool locate(const QString &column, const QVariant &value);

    // Display formats of number columns ("##,###,##0.0"), by column name; they
    // stay set across reopenings. displayText() is what grids show.
    void setDisplayFormat(const QString &column, const QString &format);
    QString displayFormat(const QString &column) const;
    QString displayText(int recNo, int column) const;

    // Steps the dataset runs around editing, as the ERP's datasets do. A hook
    // that throws stops the operation (before-post keeps the row in edit mode).
    //  onNewRecord: right after insert()/append() made the new row (fill defaults);
    //  afterInsert: after onNewRecord, the new row is current and editable;
    //  beforePost / afterPost: around post() storing the row;
    //  beforeDelete / afterDelete: around remove().
    using Hook = std::function<void(Query &)>;
    void setOnNewRecord(Hook h) { m_onNewRecord = std::move(h); }
    void setAfterInsert(Hook h) { m_afterInsert = std::move(h); }
    void setBeforePost(Hook h) { m_beforePost = std::move(h); }
    void setAfterPost(Hook h) { m_afterPost = std::move(h); }
    void setBeforeDelete(Hook h) { m_beforeDelete = std::move(h); }
    void setAfterDelete(Hook h) { m_afterDelete = std::move(h); }

    // Editing.
    DataSetState state() const { return m_state; }
    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    void setUpdateSql(const UpdateSql &u) { m_update = u; }
    const UpdateSql &updateSql() const { return m_update; }
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();
    UpdateStatus updateStatus() const;
    bool updatesPending() const;
    void applyUpdates();  // runs the UpdateSql statements for every pending row
    void commitUpdates(); // forgets what was applied
    void cancelUpdates(); // discards every pending change

    // Observers (item models, lookups). Called after the event.
    using Listener = std::function<void()>;
    int addResetListener(Listener l);                      // opened, closed, rows added or removed
    int addRowChangedListener(std::function<void(int)> l); // a row's values changed
    int addCurrentListener(Listener l);                    // current row moved
    void removeListener(int id);

    // Used by Field.
    QVariant currentValue(int column) const;
    QVariant currentOldValue(int column) const;
    void setCurrentValue(int column, const QVariant &v);
    bool currentModifiedMark(int column) const;

private:
    struct Row {
        QList<QVariant> values;
        QList<QVariant> original; // as read or as last applied
        QList<bool> lobMarks;
        UpdateStatus status = UpdateStatus::Unmodified;
    };

    int visibleCount() const;
    int rowIndexOfVisible(int recNo) const;
    void setCurrentVisible(int recNo);
    void checkEditing(const char *what) const;
    void applyRow(const QString &statement, const Row &row);
    void notifyReset();
    void notifyRow(int recNo);
    void notifyCurrent();

    QString m_databaseName;
    QStringList m_sql;
    Params m_params;
    bool m_paramsDirty = true;
    QString m_traceSecret;

    QStringList m_fieldNames;
    QList<FieldType> m_fieldTypes;
    QList<Row> m_rows;
    int m_deleted = 0;  // rows marked deleted, kept until the changes are applied
    int m_current = -1; // visible index
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
    Row m_editBuffer;
    int m_editRowIndex = -1; // index into m_rows, -1 while inserting
    int m_insertAt = -1;     // visible position where an inserted row goes

    bool m_cached = false;
    UpdateSql m_update;

    QHash<QString, QString> m_displayFormats; // lower-case column name -> format
    Hook m_onNewRecord, m_afterInsert, m_beforePost, m_afterPost, m_beforeDelete, m_afterDelete;

    int m_nextListener = 1;
    QList<QPair<int, Listener>> m_resetListeners;
    QList<QPair<int, std::function<void(int)>>> m_rowListeners;
    QList<QPair<int, Listener>> m_currentListeners;
};

} // namespace db
