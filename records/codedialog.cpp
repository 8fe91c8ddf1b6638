/*
 * Builds the dialog for one code of a code list: name and remark edits and an active check box in
 * a grid, filled from the stored row. record() gathers the controls into a CodeRecord whose list
 * comes from the code dataset's "ptabla" parameter, and save() stores it. KodEdit runs the dialog
 * through RunMasterDialog.
 */
#include "records/codedialog.h"

#include "records/recordkit.h"
#include "ui/dialogkit.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace zorb {

TFKod::TFKod(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fkod"));
    setWindowTitle(QStringLiteral("Kód"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    enev = NewRecEdit(this, "enev", 30);
    enev->setMinimumWidth(320);
    emegj = NewRecEdit(this, "emegj", 80);
    chkaktiv = NewRecCheck(this, "chkaktiv", QStringLiteral("Aktív"));
    grid->addWidget(NewRecLabel(this, "lnev", QStringLiteral("Megnevezés"), enev), 0, 0);
    grid->addWidget(enev, 0, 1);
    grid->addWidget(NewRecLabel(this, "lmegj", QStringLiteral("Megjegyzés:"), emegj), 1, 0);
    grid->addWidget(emegj, 1, 1);
    grid->addWidget(chkaktiv, 2, 1);
    grid->addWidget(buttonRow(), 3, 0, 1, 2);
    FinishDialog(this, QStringLiteral("fkod"));
    // Key 0 and a row that cannot be read both give a default CodeRecord, so the controls start
    // from its defaults.
    const CodeRecord r = m_key == 0 ? CodeRecord() : ReadCode(m_md.db(), m_key).value_or(CodeRecord());
    enev->setText(r.name);
    emegj->setText(r.remark);
    chkaktiv->setChecked(r.active);
    setRequired(enev, QStringLiteral("fkod.nevkotelezo"), QStringLiteral("A megnevezést meg kell adni."));
    enev->setFocus();
}

CodeRecord TFKod::record() const
{
    CodeRecord r;
    r.list = m_md.qrykod().param(QStringLiteral("ptabla")).toString();
    r.name = enev->text();
    r.remark = emegj->text();
    r.active = chkaktiv->isChecked();
    return r;
}

void TFKod::save()
{
    // m_key takes the key SaveCode returns, so a new record (key 0) is afterwards known by its
    // stored key.
    m_key = SaveCode(m_md.db(), m_key, record());
}

bool KodEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunMasterDialog<TFKod>(key, owner, outKey);
}

} // namespace zorb
