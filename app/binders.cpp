/*
 * Connects edit controls to the fields of a TEditCache. Each binder is a child of its control and
 * is destroyed with it. load() passes the cache's current value to the subclass's show while
 * m_loading is set, so write() ignores the change signals that showing the value raises. User
 * edits call write, which stores the value into the cache's current record if there is one. Rich
 * text is the exception: typing only puts the record into editing, and flush() writes the text
 * when the record is saved.
 */
#include "binders.h"

#include "app/richtext/kvjcldbriched.h"
#include "db/editcache.h"
#include "db/tableview.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace corvanta::app {

FieldBinder::FieldBinder(db::TEditCache &cache, const QString &fieldName, QWidget *control)
    : QObject(control), m_cache(cache), m_fieldName(fieldName), m_control(control)
{
    // An unknown field name is treated as a programming error: qFatal ends the program at
    // construction.
    if (cache.FieldIndex(fieldName) < 0)
        qFatal("%s has no field %s", qUtf8Printable(cache.Name()), qUtf8Printable(fieldName));
}

void FieldBinder::load()
{
    m_loading = true;
    show(m_cache.FieldValue(m_fieldName));
    m_loading = false;
}

void FieldBinder::write(const QVariant &value)
{
    // With no current row (an empty dataset) there is nowhere to write, so the value is dropped.
    if (m_loading || m_cache.CurrentRow() < 0)
        return;
    m_cache.SetFieldValue(m_fieldName, value);
}

LineEditBinder::LineEditBinder(db::TEditCache &cache, const QString &fieldName, QLineEdit *edit)
    : FieldBinder(cache, fieldName, edit), m_edit(edit)
{
    // Only a positive column length is applied; 0 or less leaves the edit's own limit.
    const int maxLength = cache.FieldMaxLength(cache.FieldIndex(fieldName));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // textEdited fires only for user typing and not for setText, so show never triggers a write.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { write(text); });
}

void LineEditBinder::show(const QVariant &value)
{
    const QString text = value.toString();
    // Text that is already equal is not set again, which leaves the cursor where it is.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

PlainTextBinder::PlainTextBinder(db::TEditCache &cache, const QString &fieldName, QPlainTextEdit *edit)
    : FieldBinder(cache, fieldName, edit), m_edit(edit)
{
    // textChanged also fires for setPlainText, so showing a value depends on the m_loading guard
    // in write to stay out of the record.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { write(m_edit->toPlainText()); });
}

void PlainTextBinder::show(const QVariant &value)
{
    const QString text = value.toString();
    if (m_edit->toPlainText() != text)
        m_edit->setPlainText(text);
}

DateTimeBinder::DateTimeBinder(db::TEditCache &cache, const QString &fieldName, QDateTimeEdit *edit,
                               QAbstractButton *clear)
    : FieldBinder(cache, fieldName, edit), m_edit(edit)
{
    // The minimum is the empty value: the edit shows the special text for it.
    edit->setMinimumDateTime(QDateTime(QDate(1753, 1, 1), QTime(0, 0)));
    edit->setSpecialValueText(QStringLiteral("(none)"));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
        // The minimum stands for null. Example: the clear button sets the minimum, dateTimeChanged
        // fires, and null is written; any other value is written as the date and time.
        write(value == m_edit->minimumDateTime() ? QVariant() : QVariant(value));
    });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        m_edit->setDateTime(m_edit->minimumDateTime());
    });
}

void DateTimeBinder::show(const QVariant &value)
{
    // A null value shows the minimum, which the edit displays as "(none)".
    m_edit->setDateTime(value.isNull() ? m_edit->minimumDateTime() : value.toDateTime());
}

LookupBinder::LookupBinder(db::TEditCache &cache, const QString &fieldName, QComboBox *box, db::TTableView &lookup)
    : FieldBinder(cache, fieldName, box), m_box(box), m_lookup(lookup)
{
    box->installEventFilter(this);
    // activated fires only for the user's choice and writes that item's data, which is null for
    // the empty first entry.
    connect(box, &QComboBox::activated, this, [this](int index) { write(m_box->itemData(index)); });
    // When the lookup is reset, the value is shown again so that the list and its names are
    // current.
    connect(&lookup, &QAbstractItemModel::modelReset, this, [this] { load(); });
}

void LookupBinder::fill()
{
    m_box->clear();
    // Index 0 is the empty entry with null data.
    m_box->addItem(QString(), QVariant());
    for (int row = 0; row < m_lookup.RecordCount(); ++row)
        m_box->addItem(m_lookup.Value(row, QStringLiteral("PAGE_NAME")).toString(),
                       m_lookup.Value(row, QStringLiteral("PAGE_ID")));
}

void LookupBinder::clear()
{
    m_box->setCurrentIndex(0);
    write(QVariant());
}

void LookupBinder::show(const QVariant &value)
{
    fill();
    // Example: for value 7 when no lookup row has id 7, findData returns −1, so "(page 7)" is
    // appended with data 7 and selected.
    const int index = value.isNull() ? 0 : m_box->findData(value.toInt());
    // A page that is not in the lookup (any more) still shows its id rather than a wrong name.
    if (index < 0) {
        m_box->addItem(QStringLiteral("(page %1)").arg(value.toInt()), value);
        m_box->setCurrentIndex(m_box->count() - 1);
    } else {
        m_box->setCurrentIndex(index);
    }
}

bool LookupBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Delete or Backspace on the box selects the empty entry, writes null and consumes the
        // key.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            clear();
            return true;
        }
    }
    return FieldBinder::eventFilter(watched, event);
}

RadioGroupBinder::RadioGroupBinder(db::TEditCache &cache, const QString &fieldName, QWidget *box, QButtonGroup *group)
    : FieldBinder(cache, fieldName, box), m_group(group)
{
    // idClicked comes only from user clicks and writes the clicked button's id.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { write(id); });
}

void RadioGroupBinder::show(const QVariant &value)
{
    QAbstractButton *button = value.isNull() ? nullptr : m_group->button(value.toInt());
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its last checked button be unchecked, so exclusivity is
    // turned off while all buttons are cleared.
    m_group->setExclusive(false);
    for (QAbstractButton *each : m_group->buttons())
        each->setChecked(false);
    m_group->setExclusive(true);
}

CheckBoxBinder::CheckBoxBinder(db::TEditCache &cache, const QString &fieldName, QCheckBox *box)
    : FieldBinder(cache, fieldName, box), m_box(box)
{
    // clicked, unlike toggled, does not fire for setChecked, so show never writes; the value
    // stored is 1 or 0.
    connect(box, &QCheckBox::clicked, this, [this](bool checked) { write(checked ? 1 : 0); });
}

void CheckBoxBinder::show(const QVariant &value)
{
    // Any non-zero integer shows the box checked.
    m_box->setChecked(!value.isNull() && value.toInt() != 0);
}

// The rich edit's record: formatting puts the cache's current record into editing.
class RichTextBinder::CacheRecord : public IEditableRecord
{
public:
    explicit CacheRecord(db::TEditCache &cache) : m_cache(cache) {}
    // Editing means any cache state other than Browsing.
    bool IsEditing() const override { return m_cache.State() != db::TCacheState::Browsing; }
    void Edit() override
    {
        // Edit is called only when there is a current record.
        if (m_cache.CurrentRow() >= 0)
            m_cache.Edit();
    }

private:
    db::TEditCache &m_cache;
};

RichTextBinder::RichTextBinder(db::TEditCache &cache, const QString &fieldName, TDbRichEdit *edit)
    : FieldBinder(cache, fieldName, edit), m_edit(edit), m_record(std::make_unique<CacheRecord>(cache))
{
    // The binder owns this record object; the edit calls it to put the record into editing.
    edit->SetRecord(m_record.get());
    // Converting to RTF at every key would cost too much: the change only marks the record as
    // edited, the text is written when the record is saved (flush).
    connect(edit, &TDbRichEdit::textChangedByUser, this, [this](bool changed) {
        // Starts editing only for a real user change made outside load, and only if the record is
        // not already being edited.
        if (changed && !loading() && m_edit->TextChangedByUser() && !m_record->IsEditing())
            m_record->Edit();
    });
}

void RichTextBinder::flush()
{
    // Writes only while the cache is out of Browsing and the user has changed the text.
    if (m_edit->TextChangedByUser() && cache().State() != db::TCacheState::Browsing)
        write(m_edit->Text());
}

void RichTextBinder::show(const QVariant &value)
{
    m_edit->LoadText(value.toString());
}

PreviewBinder::PreviewBinder(db::TEditCache &cache, const QString &fieldName, TDbRichEdit *view)
    : FieldBinder(cache, fieldName, view), m_view(view)
{
    // A read-only view with no change connection, so nothing ever calls write.
    view->setReadOnly(true);
}

void PreviewBinder::show(const QVariant &value)
{
    m_view->LoadText(value.toString());
}

// Defined here, where CacheRecord is a complete type, as the unique_ptr member needs for its
// destruction.
RichTextBinder::~RichTextBinder() = default;

}
