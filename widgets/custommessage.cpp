/*
 * A modal message box whose text is a template. Buttons are numbered from 1 in caption order, and
 * the answer is the pressed button's number. %name% placeholders are filled from a
 * case-insensitive value map, and | becomes a line break. Replace and setValue refill the label
 * each time. CloseByProgram may end the box before exec: the result is stored and the next exec
 * returns it without showing. The before-show hook runs at each showing, so callers can refresh
 * values at the last moment.
 */
#include "widgets/custommessage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Operators often wear gloves: buttons and text are large.
constexpr int kButtonMinHeight = 56;
// Size hints in pixels for each button.
constexpr int kButtonMinWidth = 140;
constexpr double kFontScale = 1.4;

} // namespace

TCustomMessage::TCustomMessage(const QString& caption, const QString& text,
                               const QString& buttons, int defaultButton, int escapeAnswer,
                               QWidget* parent)
    : QDialog(parent), m_template(text), m_escape(escapeAnswer)
{
    setWindowTitle(caption);
    setModal(true);

    // The larger font follows whichever unit the default font uses, points or pixels.
    QFont big = font();
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * kFontScale);
    else if (big.pixelSize() > 0)
        big.setPixelSize(int(big.pixelSize() * kFontScale));

    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lbltext"));
    m_text->setTextFormat(Qt::PlainText); // values shown are never markup
    m_text->setWordWrap(true);
    m_text->setFont(big);
    m_text->setMinimumWidth(360);
    layout->addWidget(m_text);
    layout->addSpacing(12);

    auto* row = new QHBoxLayout;
    row->addStretch();
    const QStringList captions = buttons.split(QLatin1Char('|'));
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions.at(i), this);
        // Object names btn1, btn2 and so on match the answer numbers.
        b->setObjectName(QStringLiteral("btn%1").arg(i + 1));
        b->setFont(big);
        b->setMinimumSize(kButtonMinWidth, kButtonMinHeight);
        b->setAutoDefault(true); // Enter presses the focused button
        const int number = i + 1;
        // Pressing button n ends the dialog with result n.
        connect(b, &QPushButton::clicked, this, [this, number] { done(number); });
        row->addWidget(b);
        m_buttons.append(b);
    }
    row->addStretch();
    layout->addLayout(row);

    // An out-of-range default falls back to 1, e.g. 5 with two buttons gives button 1.
    m_default = (defaultButton >= 1 && defaultButton <= m_buttons.size()) ? defaultButton : 1;
    if (QPushButton* b = button(m_default)) {
        b->setDefault(true);
        // Focus given to the dialog goes to the default button.
        setFocusProxy(b);
        b->setFocus();
    }
    refreshText();
}

QPushButton* TCustomMessage::button(int number) const
{
    // Any number outside 1 to the button count gives nullptr.
    if (number < 1 || number > m_buttons.size())
        return nullptr;
    return m_buttons.at(number - 1);
}

QString TCustomMessage::shownText() const
{
    // One pass over the text as first set: placeholders with a value are replaced,
    // "|" becomes a line break; inserted values are taken as they are.
    QString out;
    out.reserve(m_template.size() + 16);
    const qsizetype n = m_template.size();
    qsizetype i = 0;
    // E.g. "a%b%suly%" with only suly = 7: "%b%" is unknown, so the first % is copied and scanning
    // resumes at b. The second % then opens "%suly%", and the result is "a%b7".
    while (i < n) {
        const QChar c = m_template.at(i);
        if (c == QLatin1Char('|')) {
            out += QLatin1Char('\n');
            ++i;
            continue;
        }
        if (c == QLatin1Char('%')) {
            const qsizetype close = m_template.indexOf(QLatin1Char('%'), i + 1);
            // "%%" or a % with no closing partner is copied as text.
            if (close > i + 1) {
                // Names are lowered here and in Replace and setValue, so %SULY% and suly match.
                const QString name = m_template.mid(i + 1, close - i - 1).toLower();
                auto it = m_values.constFind(name);
                if (it != m_values.constEnd()) {
                    out += it.value();
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

void TCustomMessage::Replace(const QString& names, const QString& values)
{
    // Names and values pair up by position. E.g. Replace("suly|atlag", "120") sets suly to 120 and
    // atlag to empty. Extra values are ignored, and a repeated name keeps its last value.
    const QStringList n = names.split(QLatin1Char('|'));
    const QStringList v = values.split(QLatin1Char('|'));
    for (int i = 0; i < n.size(); ++i) {
        // An empty name, as in "a||b", is skipped.
        if (n.at(i).isEmpty())
            continue;
        m_values.insert(n.at(i).toLower(), i < v.size() ? v.at(i) : QString());
    }
    refreshText();
}

void TCustomMessage::setValue(const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    m_values.insert(name.toLower(), value);
    refreshText();
}

void TCustomMessage::refreshText()
{
    m_text->setText(shownText());
}

void TCustomMessage::CloseByProgram(int result)
{
    // If the box is not shown yet, the result is kept so the next exec returns it at once.
    if (isVisible()) {
        done(result);
    } else {
        m_closedEarly = true;
        m_earlyResult = result;
        setResult(result);
    }
}

int TCustomMessage::exec()
{
    if (m_closedEarly) {
        // The stored result is used only once; a later exec shows the box normally.
        m_closedEarly = false;
        setResult(m_earlyResult);
        return m_earlyResult;
    }
    return QDialog::exec();
}

void TCustomMessage::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Each showing starts with result 0, then lets the hook refill values and puts focus on
        // the default button.
        setResult(0);
        if (m_beforeShow)
            m_beforeShow(*this);
        if (QPushButton* b = button(m_default))
            b->setFocus();
    }
    QDialog::setVisible(visible);
}

void TCustomMessage::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape gives the escape answer; with a modifier it goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(m_escape);
        return;
    }
    // Arrow keys move between the buttons as well as Tab does.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // When focus is not on one of the buttons, at is -1 and the key falls through to QDialog.
        const int at = int(m_buttons.indexOf(qobject_cast<QPushButton*>(focusWidget())));
        if (at >= 0 && !m_buttons.isEmpty()) {
            const int step = event->key() == Qt::Key_Right ? 1 : -1;
            // Wraps around, e.g. with three buttons, Left from button 1 goes to button 3, since (0
            // - 1 + 3) % 3 = 2.
            const int next = int((at + step + m_buttons.size()) % m_buttons.size());
            m_buttons.at(next)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Escape never gets here because keyPressEvent handles it first, so only closing the window gives
// 0.
void TCustomMessage::reject()
{
    // Closing the window: result 0.
    done(0);
}

int TCustomMessage::Ask(QWidget* parent, const QString& caption, const QString& text,
                        const QString& buttons, int defaultButton, int escapeAnswer)
{
    // The box lives on the stack and is destroyed once the answer is taken.
    TCustomMessage box(caption, text, buttons, defaultButton, escapeAnswer, parent);
    box.exec();
    return box.answer();
}

} // namespace zorb
