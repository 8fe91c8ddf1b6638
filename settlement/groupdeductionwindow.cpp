/*
 * A dialog that collects a group setting of impurity and moisture percentages for selected weigh
 * tickets. Two identical groups are built by one lambda, each a checkbox that enables an overwrite
 * checkbox, a caption and a percent field. updateEnabled keeps those three in step with their
 * checkbox, and choice reads the state after the dialog is accepted, turning the comma-decimal
 * text into numbers.
 */
#include "settlement/groupdeductionwindow.h"

#include "core/errorlog.h"
#include "ui/dialogkit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zorb {

namespace {

double Percent(const QLineEdit* e)
{
    QString t = e->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

} // namespace

TFCsopLevon::TFCsopLevon(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCsopLevon"));
    setWindowTitle(QStringLiteral("Víz- és szemét% beállítása"));
    auto* root = new QVBoxLayout(this);
    lleiras = new QLabel(QStringLiteral("A kiválasztott mérlegjegyekhez csoportosan rendelhet  víz- és szemétszázalékot."));
    lleiras->setObjectName(QStringLiteral("lleiras"));
    lleiras->setWordWrap(true);
    root->addWidget(lleiras);

    // The pointer parameters are references to members, so each call fills the dialog's own fields
    // for one group.
    auto group = [&](QCheckBox*& on, const char* onName, const QString& onText, QCheckBox*& over,
                     const char* overName, QLabel*& caption, const char* captionName, const QString& captionText,
                     QLineEdit*& value, const char* valueName) {
        auto* frame = new QGroupBox;
        auto* g = new QGridLayout(frame);
        on = new QCheckBox(onText);
        on->setObjectName(QString::fromLatin1(onName));
        over = new QCheckBox(QStringLiteral("Felülírva a már beállított értéket is"));
        over->setObjectName(QString::fromLatin1(overName));
        caption = new QLabel(captionText);
        caption->setObjectName(QString::fromLatin1(captionName));
        value = new QLineEdit(QStringLiteral("0,00"));
        value->setObjectName(QString::fromLatin1(valueName));
        // At most three whole digits and two decimals after a comma or point, so "100,00" is
        // accepted and "1234" or "1,234" cannot be typed.
        value->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,3}([.,]\\d{0,2})?$")),
                                                            value));
        value->setAlignment(Qt::AlignRight);
        value->setFixedWidth(80);
        g->addWidget(on, 0, 0, 1, 3);
        g->addWidget(over, 1, 1, 1, 2);
        g->addWidget(caption, 2, 1);
        g->addWidget(value, 2, 2, Qt::AlignLeft);
        // The empty first column indents the dependent widgets under the group checkbox.
        g->setColumnMinimumWidth(0, 16);
        g->setColumnStretch(2, 1);
        root->addWidget(frame);
        // Only clicks re-run updateEnabled; checking the box from code leaves the dependent
        // widgets as they were.
        connect(on, &QCheckBox::clicked, this, Logged(this, [this] { updateEnabled(); }));
    };
    group(chkszemeton, "chkszemeton", QStringLiteral("Szemétszázalék csoportos beállítása"), chkszemetnulla,
          "chkszemetnulla", lszemet, "lszemet", QStringLiteral("Szemét %"), eszemet, "eszemet");
    group(chkvizon, "chkvizon", QStringLiteral("Vízszázalék csoportos beállítása"), chkviznulla, "chkviznulla", lviz,
          "lviz", QStringLiteral("Víz %"), eviz, "eviz");

    auto* buttons = new QHBoxLayout;
    btnok = new QPushButton(QStringLiteral("OK"));
    btnok->setObjectName(QStringLiteral("btnok"));
    btnvissza = new QPushButton(QStringLiteral("Vissza"));
    btnvissza->setObjectName(QStringLiteral("btnvissza"));
    buttons->addStretch();
    for (QPushButton* b : {btnok, btnvissza}) {
        b->setMinimumSize(110, 36);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(btnok, &QPushButton::clicked, this, Logged(this, [this] { accept(); }));
    connect(btnvissza, &QPushButton::clicked, this, Logged(this, [this] { reject(); }));
    lleiras->setFixedWidth(380);
    // Run once so the dependent widgets start disabled, matching the unchecked boxes.
    updateEnabled();
    FinishDialog(this, QStringLiteral("fcsoplevon"));
}

void TFCsopLevon::updateEnabled()
{
    for (QWidget* w : std::initializer_list<QWidget*>{chkszemetnulla, lszemet, eszemet})
        w->setEnabled(chkszemeton->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{chkviznulla, lviz, eviz})
        w->setEnabled(chkvizon->isChecked());
}

GroupDeduction TFCsopLevon::choice() const
{
    // The percentages are read even when their group is off; the set flags say whether they are
    // meant to apply.
    GroupDeduction c;
    c.setImpurity = chkszemeton->isChecked();
    c.overwriteImpurity = chkszemetnulla->isChecked();
    c.impurity = Percent(eszemet);
    c.setMoisture = chkvizon->isChecked();
    c.overwriteMoisture = chkviznulla->isChecked();
    c.moisture = Percent(eviz);
    return c;
}

} // namespace zorb
