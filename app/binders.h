#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace corvanta::db {
class TEditCache;
class TTableView;
}

namespace corvanta::app {

class TDbRichEdit;

// Binds one control to one field of an edit cache's current record. Load shows the record's
// value without touching the record; only what the user changes is written back, at once, so
// that a field the user never touched keeps its stored value (nulls included).
class FieldBinder : public QObject
{
    Q_OBJECT
public:
    FieldBinder(db::TEditCache &cache, const QString &fieldName, QWidget *control);

    const QString &fieldName() const { return m_fieldName; }
    QWidget *control() const { return m_control; }
    void load();
    // Writes what the control holds but has not written yet (the rich text, converted on demand).
    virtual void flush() {}

protected:
    virtual void show(const QVariant &value) = 0;
    // Writes a value the user gave; ignored while loading.
    void write(const QVariant &value);
    db::TEditCache &cache() const { return m_cache; }
    bool loading() const { return m_loading; }

private:
    db::TEditCache &m_cache;
    QString m_fieldName;
    QWidget *m_control;
    bool m_loading = false;
};

// A one-line text, limited to the column's length.
class LineEditBinder : public FieldBinder
{
public:
    LineEditBinder(db::TEditCache &cache, const QString &fieldName, QLineEdit *edit);

protected:
    void show(const QVariant &value) override;

private:
    QLineEdit *m_edit;
};

// A multi-line plain text (code or description): toPlainText, never HTML.
class PlainTextBinder : public FieldBinder
{
public:
    PlainTextBinder(db::TEditCache &cache, const QString &fieldName, QPlainTextEdit *edit);

protected:
    void show(const QVariant &value) override;

private:
    QPlainTextEdit *m_edit;
};

// A date and time that may be empty: the edit's minimum stands for "(none)".
class DateTimeBinder : public FieldBinder
{
public:
    DateTimeBinder(db::TEditCache &cache, const QString &fieldName, QDateTimeEdit *edit, QAbstractButton *clear);

protected:
    void show(const QVariant &value) override;

private:
    QDateTimeEdit *m_edit;
};

// A drop-down of a lookup's (id, name) rows that stores the id; the empty entry is null.
class LookupBinder : public FieldBinder
{
public:
    LookupBinder(db::TEditCache &cache, const QString &fieldName, QComboBox *box, db::TTableView &lookup);
    void clear();

protected:
    void show(const QVariant &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();

    QComboBox *m_box;
    db::TTableView &m_lookup;
};

// Radio buttons storing their group ids (0, 1, 2 ...); null checks none.
class RadioGroupBinder : public FieldBinder
{
public:
    RadioGroupBinder(db::TEditCache &cache, const QString &fieldName, QWidget *box, QButtonGroup *group);

protected:
    void show(const QVariant &value) override;

private:
    QButtonGroup *m_group;
};

// A check box storing 1 or 0; null shows unchecked.
class CheckBoxBinder : public FieldBinder
{
public:
    CheckBoxBinder(db::TEditCache &cache, const QString &fieldName, QCheckBox *box);

protected:
    void show(const QVariant &value) override;

private:
    QCheckBox *m_box;
};

// The rich text: loaded as it is stored, written back (as RTF) only after the user changed it.
class RichTextBinder : public FieldBinder
{
public:
    RichTextBinder(db::TEditCache &cache, const QString &fieldName, TDbRichEdit *edit);
    ~RichTextBinder() override;
    void flush() override;

protected:
    void show(const QVariant &value) override;

private:
    class CacheRecord;
    TDbRichEdit *m_edit;
    std::unique_ptr<CacheRecord> m_record;
};

// A read-only view of a field (the rich text's preview); never writes.
class PreviewBinder : public FieldBinder
{
public:
    PreviewBinder(db::TEditCache &cache, const QString &fieldName, TDbRichEdit *view);

protected:
    void show(const QVariant &value) override;

private:
    TDbRichEdit *m_view;
};

}
