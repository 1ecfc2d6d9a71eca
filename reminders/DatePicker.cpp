/*
 * Changes QDateEdit's key handling so that whole typed dates work; m_movedOnByTyping carries one
 * key press to the next, and focus or mouse presses reset it.
 */
#include "DatePicker.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy/M/d"));
    setCalendarPopup(true);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Only printable text with no modifier beyond Shift or keypad counts as typed; any other key
    // clears the flag.
    const bool typed = !text.isEmpty() && text.at(0).isPrint()
                       && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (!typed) {
        m_movedOnByTyping = false;
        QDateEdit::keyPressEvent(event);
        return;
    }
    // A non-digit after an automatic move is dropped once; exchange clears the flag either way.
    if (!text.at(0).isDigit() && std::exchange(m_movedOnByTyping, false)) {
        event->accept();
        return;
    }
    // Typing over more than one part: from the part where the selection
    // starts, counted by the separators before it.
    QLineEdit* const edit = lineEdit();
    if (edit->hasSelectedText() && edit->selectedText().size() > sectionText(currentSection()).size()) {
        // A selection starting after "2026/" has one slash before it, so typing starts in section
        // 1, the month.
        setCurrentSectionIndex(int(edit->text().left(edit->selectionStart()).count(u'/')));
        setSelectedSection(currentSection());
    }
    const int before = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    m_movedOnByTyping = text.at(0).isDigit() && currentSectionIndex() != before;
}

void DatePicker::focusInEvent(QFocusEvent* event)
{
    m_movedOnByTyping = false;
    QDateEdit::focusInEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    m_movedOnByTyping = false;
    QDateEdit::mousePressEvent(event);
}
