/*
 * Holds a statement's result in memory as rows with a current position and lets the rows be
 * edited. open() fills the rows; edit() or insert() starts a change in m_editBuffer, and post()
 * moves it into the row. Without cached updates each change runs its SQL at once; with them the
 * rows carry a status until applyUpdates() sends them and commitUpdates() or cancelUpdates()
 * settles them. Positions seen from outside skip rows marked deleted, so rowIndexOfVisible() turns
 * them into indexes of m_rows. Listeners are told of changes to the set, a row or the position.
 */
#include "Query.h"

#include "DisplayFormat.h"
#include "OpenDatasets.h"
#include "base/PesagemError.h"
#include "StatementCache.h"
#include "StatementRunner.h"

namespace db {

// ---- Field -------------------------------------------------------------------

QString Field::name() const
{
    return m_q->fieldNames().value(m_index);
}
FieldType Field::type() const
{
    return m_q->fieldType(m_index);
}
QVariant Field::value() const
{
    // A Field holds the query and a column number, not a value, so the same Field gives the new
    // row's value after the query moves.
    return m_q->currentValue(m_index);
}
QVariant Field::oldValue() const
{
    return m_q->currentOldValue(m_index);
}
qint64 Field::asInteger() const
{
    // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(asFloat());
}
bool Field::modifiedMark() const
{
    return m_q->currentModifiedMark(m_index);
}
void Field::setValue(const QVariant &v) const
{
    m_q->setCurrentValue(m_index, v);
}
QString Field::displayText() const
{
    return m_q->displayText(m_q->recNo(), m_index);
}

// ---- Query -------------------------------------------------------------------

Query::Query(QString databaseName) : m_databaseName(std::move(databaseName))
{
}

Query::Query(const QString &databaseName, const QString &sqlText) : m_databaseName(databaseName)
{
    setSql(sqlText);
}

// The registry must not keep a pointer to a dead query. close() is not called, so reset listeners
// do not run during destruction.
Query::~Query()
{
    if (isOpen())
        OpenDatasets::closed(this);
}

void Query::setDatabaseName(const QString &name)
{
    // The rows came from the old connection, and later changes would be applied on the new one.
    if (isOpen())
        close();
    m_databaseName = name;
}

void Query::setSql(const QString &text)
{
    setSql(text.split(QLatin1Char('\n')));
}

void Query::setSql(const QStringList &lines)
{
    if (isOpen())
        close();
    m_sql = lines;
    // The names are parsed at the next params() call, so setting the text repeatedly costs one
    // parse.
    m_paramsDirty = true;
}

Params &Query::params()
{
    // Values set earlier survive for names that are still in the text.
    if (m_paramsDirty) {
        m_params.rebuildFrom(StatementCache::parameterNames(sqlText()));
        m_paramsDirty = false;
    }
    return m_params;
}

void Query::open()
{
    // Opening an open dataset runs it again; an edit in progress is dropped by close(), not
    // posted.
    if (isOpen())
        close();
    // The state is set further down, so if this throws, the dataset stays closed.
    const StatementResult r = runStatement(m_databaseName, sqlText(), params(), m_traceSecret);
    m_fieldNames = r.columns;
    // A type list that does not match the columns is discarded as a whole; fieldType() then judges
    // by the values.
    m_fieldTypes =
        r.types.size() == r.columns.size() ? r.types : QList<FieldType>(r.columns.size(), FieldType::Unknown);
    m_rows.clear();
    m_rows.reserve(r.rows.size());
    for (const QList<QVariant> &values : r.rows) {
        Row row;
        row.values = values;
        // The copy gives the OLD_ parameters of applyRow() their values and lets cancelUpdates()
        // restore the row.
        row.original = values;
        row.lobMarks = QList<bool>(values.size(), false);
        m_rows << row;
    }
    m_deleted = 0;
    m_state = DataSetState::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    // The dataset is registered before its listeners run, so it is already known as open if one of
    // them closes the connection.
    OpenDatasets::opened(this);
    notifyReset();
}

// Rows, position and state of the dataset are left alone.
int Query::execSql()
{
    const StatementResult r = runStatement(m_databaseName, sqlText(), params(), m_traceSecret);
    return r.rowsAffected;
}

void Query::close()
{
    // Remembered first because the state is reset below. Closing a closed dataset notifies nobody.
    const bool was = isOpen();
    m_state = DataSetState::Inactive;
    m_rows.clear();
    m_deleted = 0;
    m_fieldNames.clear();
    m_fieldTypes.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_editRowIndex = -1;
    if (was) {
        OpenDatasets::closed(this);
        notifyReset();
    }
}

int Query::visibleCount() const
{
    // m_deleted has to equal the number of rows with status Deleted; whatever marks or drops such
    // a row must adjust it.
    return int(m_rows.size()) - m_deleted;
}

int Query::rowIndexOfVisible(int recNo) const
{
    if (recNo < 0)
        return -1;
    // Without deleted rows kept for applying, positions are row indexes: reading
    // a dataset row by row stays linear.
    if (m_deleted == 0)
        return recNo < m_rows.size() ? recNo : -1;
    // With rows A, B (deleted) and C, position 1 is C at index 2.
    int n = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].status == UpdateStatus::Deleted)
            continue;
        if (++n == recNo)
            return i;
    }
    return -1;
}

// A pending change is posted before the move; if that throws, the position stays where it was.
void Query::setCurrentVisible(int recNo)
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
    const int count = visibleCount();
    // Out-of-range positions are clamped: with 3 rows, 7 goes to 2 and -4 to 0. An empty dataset
    // has position -1.
    m_current = count == 0 ? -1 : qBound(0, recNo, count - 1);
    notifyCurrent();
}

void Query::first()
{
    setCurrentVisible(0);
    // The flags are set after the move, so listeners called by it still see the previous ones.
    m_bof = true;
    m_eof = visibleCount() == 0;
}

void Query::last()
{
    setCurrentVisible(visibleCount() - 1);
    m_eof = true;
    m_bof = visibleCount() == 0;
}

void Query::next()
{
    if (!isOpen())
        return;
    // On the last row the position stays and only m_eof is set, so a loop that runs until the end
    // handles that row once. An empty dataset, with position -1, ends here too.
    if (m_current + 1 >= visibleCount()) {
        if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
            post();
        m_eof = true;
        return;
    }
    setCurrentVisible(m_current + 1);
    m_bof = false;
    m_eof = false;
}

void Query::prior()
{
    if (!isOpen())
        return;
    // At the first row or in an empty dataset there is nowhere to go, and the flag alone records
    // the attempt.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrentVisible(m_current - 1);
    m_bof = false;
    m_eof = false;
}

void Query::moveTo(int recNo)
{
    setCurrentVisible(recNo);
    // Landing on the last row does not set m_eof; that takes a next() beyond it.
    m_bof = m_current <= 0;
    m_eof = visibleCount() == 0;
}

Field Query::field(int index)
{
    if (index < 0 || index >= m_fieldNames.size())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

std::optional<Field> Query::findField(const QString &name)
{
    // If two columns share a name, the first one is returned.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return Field(this, i);
    return std::nullopt;
}

Field Query::fieldByName(const QString &name)
{
    if (auto f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Field '%1' not found").arg(name));
}

QVariant Query::valueAt(int recNo, int column) const
{
    // The row being edited shows the buffer, so unposted values are visible to readers of the
    // current row. Other rows come from m_rows.
    if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && recNo == m_current)
        return m_editBuffer.values.value(column);
    const int i = rowIndexOfVisible(recNo);
    return i < 0 ? QVariant() : m_rows[i].values.value(column);
}

FieldType Query::fieldType(int column) const
{
    // A type given by the database or by setFieldType() ends the search. The judgement below is
    // not stored, so a column of nulls is scanned in full on each call.
    FieldType t = m_fieldTypes.value(column, FieldType::Unknown);
    if (t != FieldType::Unknown)
        return t;
    // A column the database gave no type for (an expression on SQLite) is judged
    // by the first non-null value read.
    for (const Row &r : m_rows) {
        const QVariant &v = r.values.value(column);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Double: return FieldType::Float;
        case QMetaType::QDateTime: return FieldType::DateTime;
        case QMetaType::QDate: return FieldType::Date;
        case QMetaType::QByteArray: return FieldType::Blob;
        default: return FieldType::String;
        }
    }
    return FieldType::Unknown;
}

void Query::setFieldType(int column, FieldType t)
{
    // open() replaces the types, so a type set here has to be set again after reopening.
    if (column >= 0 && column < m_fieldTypes.size())
        m_fieldTypes[column] = t;
}

QVariant Query::currentValue(int column) const
{
    if (m_current < 0 && m_state != DataSetState::Insert)
        return {};
    return valueAt(m_current, column);
}

QVariant Query::currentOldValue(int column) const
{
    // A row not yet posted has no earlier values.
    if (m_state == DataSetState::Insert)
        return {};
    const int i = rowIndexOfVisible(m_current);
    return i < 0 ? QVariant() : m_rows[i].original.value(column);
}

bool Query::currentModifiedMark(int column) const
{
    // During an edit the marks are in the buffer, like the values.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_editBuffer.lobMarks.value(column);
    const int i = rowIndexOfVisible(m_current);
    return i >= 0 && m_rows[i].lobMarks.value(column);
}

void Query::checkEditing(const char *what) const
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode (%1)").arg(QLatin1String(what)));
}

void Query::setCurrentValue(int column, const QVariant &v)
{
    checkEditing("set value");
    if (column < 0 || column >= m_editBuffer.values.size())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(column));
    // Only the buffer changes; the stored row keeps its values until post(), which is what lets
    // cancel() undo an edit.
    m_editBuffer.values[column] = v;
    const FieldType t = fieldType(column);
    if (t == FieldType::Blob || t == FieldType::Memo)
        m_editBuffer.lobMarks[column] = true;
    notifyRow(m_current);
}

void Query::edit()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // The index is kept for post(), which writes the buffer back to this very row.
    const int i = rowIndexOfVisible(m_current);
    if (i < 0) { // editing an empty dataset inserts, as the ERP's datasets do
        insert();
        return;
    }
    m_editRowIndex = i;
    m_editBuffer = m_rows[i];
    m_state = DataSetState::Edit;
}

void Query::insert()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // One buffer serves the whole dataset, so a change in progress has to be finished first.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
    m_editBuffer = Row();
    m_editBuffer.values = QList<QVariant>(m_fieldNames.size());
    m_editBuffer.original = QList<QVariant>(m_fieldNames.size());
    m_editBuffer.lobMarks = QList<bool>(m_fieldNames.size(), false);
    m_editBuffer.status = UpdateStatus::Inserted;
    m_editRowIndex = -1;
    // The new row goes before the current one; in an empty dataset, where m_current is -1, it goes
    // to 0.
    m_insertAt = qMax(0, m_current);
    m_state = DataSetState::Insert;
    // The new row shows at the insert position until posted or cancelled.
    int at = rowIndexOfVisible(m_insertAt);
    // No visible row stands at that position, as after append(): with 3 rows m_insertAt is 3, the
    // lookup gives -1 and the row goes to the end.
    if (at < 0)
        at = int(m_rows.size());
    m_rows.insert(at, m_editBuffer);
    m_editRowIndex = at;
    m_current = m_insertAt;
    m_eof = m_bof = false;
    notifyReset();
    // Called with the row in place and the state at Insert, so the handler can fill in default
    // values.
    if (m_onNewRecord)
        m_onNewRecord(*this);
    if (m_afterInsert)
        m_afterInsert(*this);
}

void Query::append()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
    // One past the last row on purpose: insert() takes it as the place for the new row. The post
    // above comes first so that the count is final.
    m_current = visibleCount();
    insert();
}

void Query::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Runs while the row is still being edited, so it can set values; if it throws, the edit stays
    // open.
    if (m_beforePost)
        m_beforePost(*this);
    Row &row = m_rows[m_editRowIndex];
    const bool inserting = m_state == DataSetState::Insert;
    Row updated = m_editBuffer;
    // An edit that changed nothing stays Unmodified and is not sent by applyUpdates(). A row
    // already marked Inserted keeps that status, since the database does not have it yet.
    if (!inserting && updated.status == UpdateStatus::Unmodified && updated.values != row.original)
        updated.status = UpdateStatus::Modified;
    if (!m_cached) {
        // Applied at once; the row stays in edit mode when the statement fails.
        applyRow(inserting ? m_update.insertSql : m_update.modifySql, updated);
        // The database now holds these values, so they are the old ones for the next change.
        updated.original = updated.values;
        updated.status = UpdateStatus::Unmodified;
        updated.lobMarks.fill(false);
    }
    row = updated;
    m_state = DataSetState::Browse;
    m_editRowIndex = -1;
    notifyRow(m_current);
    if (m_afterPost)
        m_afterPost(*this);
}

void Query::cancel()
{
    if (m_state == DataSetState::Insert) {
        // insert() had put a real row in the list, and it has to go.
        m_rows.removeAt(m_editRowIndex);
        m_state = DataSetState::Browse;
        m_editRowIndex = -1;
        const int count = visibleCount();
        // After cancelling an append to 3 rows, position 3 falls back to 2.
        m_current = count == 0 ? -1 : qMin(m_current, count - 1);
        m_eof = count == 0;
        notifyReset();
        return;
    }
    if (m_state == DataSetState::Edit) {
        // The stored row was not touched by the edit, so leaving the buffer unused is enough.
        m_state = DataSetState::Browse;
        m_editRowIndex = -1;
        notifyRow(m_current);
    }
}

void Query::remove()
{
    if (!isOpen())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // A row still being inserted is just given up: no SQL runs and the delete handlers are not
    // called.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (rowIndexOfVisible(m_current) < 0)
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_beforeDelete)
        m_beforeDelete(*this);
    // Looked up again because the handler may have moved the position or changed the rows.
    const int i = rowIndexOfVisible(m_current);
    if (!m_cached) {
        // The statement runs before the row is dropped, so a failure leaves the row in the
        // dataset.
        applyRow(m_update.deleteSql, m_rows[i]);
        m_rows.removeAt(i);
    } else if (m_rows[i].status == UpdateStatus::Inserted) {
        m_rows.removeAt(i); // never reached the database
    } else {
        // The row stays in the list because its original values are needed for the delete
        // statement; the counter hides it from positions.
        m_rows[i].status = UpdateStatus::Deleted;
        ++m_deleted;
    }
    const int count = visibleCount();
    // The following row moves up into the position; after removing the last of 3 rows, position 2
    // becomes 1.
    m_current = count == 0 ? -1 : qMin(m_current, count - 1);
    m_eof = count == 0;
    notifyReset();
    if (m_afterDelete)
        m_afterDelete(*this);
}

UpdateStatus Query::updateStatus() const
{
    if (m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    const int i = rowIndexOfVisible(m_current);
    return i < 0 ? UpdateStatus::Unmodified : m_rows[i].status;
}

bool Query::updatesPending() const
{
    // An open edit counts as pending even before a value is changed.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return true;
    for (const Row &r : m_rows)
        if (r.status != UpdateStatus::Unmodified)
            return true;
    return false;
}

// Each parameter is filled from the column of the same name, without regard to case. The list is
// built anew for each call, so no value is left over from another row.
void Query::applyRow(const QString &statement, const Row &row)
{
    if (statement.trimmed().isEmpty())
        throw DbError(QStringLiteral("No SQL statement to apply this change"));
    Params p;
    p.rebuildFrom(StatementCache::parameterNames(statement));
    for (Param &param : p) {
        QString name = param.name();
        bool old = false;
        // OLD_CODE takes the original value of column CODE, which lets a WHERE find the row by a
        // key that the edit has changed.
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            old = true;
            name = name.mid(4);
        }
        int column = -1;
        for (int c = 0; c < m_fieldNames.size(); ++c)
            if (m_fieldNames[c].compare(name, Qt::CaseInsensitive) == 0)
                column = c;
        if (column < 0)
            continue; // bound as null, as an unknown field is
        const QVariant v = old ? row.original.value(column) : row.values.value(column);
        FieldType t = fieldType(column);
        // A date written into the row binds as a date whatever the column's other values look like.
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            t = FieldType::DateTime;
        // In a column with nulls alone so far, fieldType() finds nothing to judge by; a value such
        // as 12.5 still binds as a number.
        param.setType(t == FieldType::Unknown && v.typeId() == QMetaType::Double ? FieldType::Float : t);
        param.setValue(v);
    }
    runStatement(m_databaseName, statement, p, m_traceSecret);
}

// Statuses are not changed here: after success the caller has to call commitUpdates(), or the same
// rows are sent again next time. If a statement throws, the marks remain for another try. Deleting
// first lets a new row reuse the key of a deleted one.
void Query::applyUpdates()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
    // Deletions first, then changes and new rows, in dataset order.
    for (const Row &r : std::as_const(m_rows))
        if (r.status == UpdateStatus::Deleted)
            applyRow(m_update.deleteSql, r);
    for (const Row &r : std::as_const(m_rows)) {
        if (r.status == UpdateStatus::Modified)
            applyRow(m_update.modifySql, r);
        else if (r.status == UpdateStatus::Inserted)
            applyRow(m_update.insertSql, r);
    }
}

// Runs no SQL; it only takes the present values as the stored state. m_current can stay, because
// the rows dropped here were not counted in positions.
void Query::commitUpdates()
{
    m_deleted = 0;
    // Backwards, so that removing a row does not shift those still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        Row &r = m_rows[i];
        if (r.status == UpdateStatus::Deleted) {
            m_rows.removeAt(i);
            continue;
        }
        r.original = r.values;
        r.status = UpdateStatus::Unmodified;
        r.lobMarks.fill(false);
    }
    notifyReset();
}

void Query::cancelUpdates()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        Row &r = m_rows[i];
        if (r.status == UpdateStatus::Inserted) {
            m_rows.removeAt(i);
            continue;
        }
        // Deleted rows reappear as well, since their status is reset along with their values.
        r.values = r.original;
        r.status = UpdateStatus::Unmodified;
        r.lobMarks.fill(false);
    }
    m_deleted = 0;
    const int count = visibleCount();
    m_current = count == 0 ? -1 : qBound(0, m_current, count - 1);
    m_eof = count == 0;
    notifyReset();
}

// ---- locate and display formats ------------------------------------------------

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null equals null and nothing else, not even an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // One number is enough to compare as numbers: 12.5 matches the text " 12.50 ", while a text
    // that is not a number matches none.
    if (variantIsNumber(a) || variantIsNumber(b)) {
        bool okA = true, okB = true;
        const double x = variantIsNumber(a) ? a.toDouble() : a.toString().trimmed().toDouble(&okA);
        const double y = variantIsNumber(b) ? b.toDouble() : b.toString().trimmed().toDouble(&okB);
        return okA && okB && x == y;
    }
    return variantToText(a) == variantToText(b);
}

} // namespace

bool Query::locate(const QString &column, const QVariant &value)
{
    // An unknown column throws before a pending edit is posted.
    const Field f = fieldByName(column);
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
    const int count = visibleCount();
    // The search starts at the first row, wherever the current one is. Without a match the
    // position stays, though a pending edit has been posted.
    for (int r = 0; r < count; ++r) {
        if (sameValue(valueAt(r, f.index()), value)) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

void Query::setDisplayFormat(const QString &column, const QString &format)
{
    // Names are stored in lower case, so lookups ignore case; an empty format removes the entry.
    if (format.isEmpty())
        m_displayFormats.remove(column.toLower());
    else
        m_displayFormats.insert(column.toLower(), format);
}

QString Query::displayFormat(const QString &column) const
{
    return m_displayFormats.value(column.toLower());
}

QString Query::displayText(int recNo, int column) const
{
    const QVariant v = valueAt(recNo, column);
    if (v.isNull())
        return {};
    const QString format = m_displayFormats.value(m_fieldNames.value(column).toLower());
    if (!format.isEmpty()) {
        // Text that reads as a number is formatted too; a value that does not convert falls
        // through to its plain text.
        bool ok = variantIsNumber(v);
        const double d = ok ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
        if (ok)
            return formatFloat(format, d);
    }
    return variantToText(v);
}

// ---- listeners -----------------------------------------------------------------

int Query::addResetListener(Listener l)
{
    // The three lists share one counter, so an id stands for a single listener and
    // removeListener() need not be told its kind.
    m_resetListeners.append({m_nextListener, std::move(l)});
    return m_nextListener++;
}

int Query::addRowChangedListener(std::function<void(int)> l)
{
    m_rowListeners.append({m_nextListener, std::move(l)});
    return m_nextListener++;
}

int Query::addCurrentListener(Listener l)
{
    m_currentListeners.append({m_nextListener, std::move(l)});
    return m_nextListener++;
}

void Query::removeListener(int id)
{
    // An unknown id removes nothing.
    auto drop = [id](auto &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [id](const auto &p) { return p.first == id; }), list.end());
    };
    drop(m_resetListeners);
    drop(m_rowListeners);
    drop(m_currentListeners);
}

void Query::notifyReset()
{
    // The loop runs over a copy, so a listener may add or remove listeners while it is called. One
    // removed during the round is still called in it.
    const auto copy = m_resetListeners;
    for (const auto &l : copy)
        l.second();
}

void Query::notifyRow(int recNo)
{
    // Copied for the same reason as in notifyReset(). The number passed is a visible position, not
    // an index of m_rows.
    const auto copy = m_rowListeners;
    for (const auto &l : copy)
        l.second(recNo);
}

void Query::notifyCurrent()
{
    const auto copy = m_currentListeners;
    for (const auto &l : copy)
        l.second();
}

} // namespace db
