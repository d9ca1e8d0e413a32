// The "Paramétrage" page: the feed list, adding and deleting feeds, and the autostart entry.
#include "MessageBox.h"
#include "NotifierIcons.h"
#include "TDataModule.h"
#include "TFeedItemDelegate.h"
#include "TFormMain.h"
#include "WebAddress.h"
#include "kqzDialogsMolv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>

void TFormMain::FillFeedList() {
    AdvSmoothListBox->clear();
    for (const auto& [feedId, url] : DataModuleBDD->GetFeedURLs(FeedType::Any)) {
        AddFeedToList(feedId, url);
    }
}

void TFormMain::AddFeedToList(int feedId, const QString& url) {
    auto* item = new QListWidgetItem(url);
    // The list may show a long address cut short: the tooltip reads it whole.
    item->setToolTip(url);
    item->setData(FeedItemRole::Tag, feedId);
    // A built-in feed is told apart by its address alone.
    item->setData(FeedItemRole::DeleteImage, url != BuiltInFeedURLNews() && url != BuiltInFeedURLLignees());
    AdvSmoothListBox->addItem(item);
}

void TFormMain::BtAddClick() {
    // The texts are stored as typed; they reach the store only as bound values. The address is
    // read as each poll reads it.
    const QString url = EditLinkFeed->text();
    if (url.isEmpty()) {
        return;
    }
    const QString name = EditNameFeed->text();
    if (name.isEmpty()) {
        return;
    }
    // An address that would never be fetched is refused while it can still be corrected.
    if (!WebAddress::Parse(url)) {
        ShowMessage(QStringLiteral("L'adresse « %1 » n'est pas une adresse web : elle doit commencer par "
                                   "http:// ou https:// et nommer un serveur.")
                        .arg(url));
        return;
    }
    const int feedId = DataModuleBDD->AddFeed(FeedType::User, name, url);
    AddFeedToList(feedId, url);
    // The new feed is shown, however many feeds the list holds above it.
    AdvSmoothListBox->scrollToItem(AdvSmoothListBox->item(AdvSmoothListBox->count() - 1));
    ComboxFeed->addItem(name, feedId);
    EditNameFeed->clear();
    EditLinkFeed->clear();
    StartFeedThread(feedId, FeedType::Any);
}

void TFormMain::AdvSmoothListBoxItemImageClick(int index) {
    if (AskConfirmation(QStringLiteral("Êtes vous sûr de vouloir supprimer ce flux ?")) != QMessageBox::Yes) {
        return;
    }
    QListWidgetItem* item = AdvSmoothListBox->item(index);
    if (item == nullptr) {
        return;
    }
    DataModuleBDD->DeleteFeed(item->data(FeedItemRole::Tag).toInt());
    delete AdvSmoothListBox->takeItem(index);
}

int TFormMain::AskConfirmation(const QString& message) {
    QMessageBox dialog(QMessageBox::Question, QStringLiteral("Confirmation"), message,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    dialog.setObjectName(QStringLiteral("AskConfirmation"));
    // Modal to this window only: the tray menu and the pop-up stay usable meanwhile.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
    dialog.button(QMessageBox::No)->setText(QStringLiteral("Non"));
    dialog.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
    // The question is about the page on show, which stays on show while the question is open.
    const QScopedValueRollback<QWidget*> questionOpen(questionPage, PageControl->currentWidget());
    return dialog.exec();
}

void TFormMain::ChkLanceAutoClick() {
    if (ChkLanceAuto->isChecked()) {
        CreateStartupShortcut();
    } else if (QFile::exists(StartupLink)) {
        QFile::remove(StartupLink);
    }
}

void TFormMain::CreateStartupShortcut() {
    // The entry starts this very executable, wherever the session's current folder is; the
    // session's settings list it with the program's icon and a line that says what it is.
    const QString target = QCoreApplication::applicationFilePath();
    if (!QFile::exists(StartupLink)) {
        CreateLink(target, StartupLink, AutostartComment, QString(), InstalledProgramIconPath(target));
    }
}
