#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QtEndian>
#include <memory>

#include "FileContent.h"
#include "InstallerSigner.h"
#include "PictureLoader.h"
#include "ProcessStarter.h"
#include "ReplaceableHook.h"
#include "TFormNotif.h"
#include "TemporaryXdgHome.h"
#include "UpdateCheck.h"
#include "UrlOpener.h"
#include "WidgetTestApplication.h"

// The pop-up window of a test: the running notifier is a stand-in file carrying version
// 6.3.0.0 in a temporary program folder, the data folder is temporary, articles and
// programs are recorded instead of opened and started, and pictures are never fetched.
// Installers are signed with the fixture's key, which the window trusts.
class PopupFixture : public ::testing::Test {
protected:
    struct StartedProgram {
        QString program;
        QStringList arguments;
    };

    void SetUp() override {
        WidgetTestApplication();
        executable = programFolder.path() + "/notifications-corvanelle";
        WriteVersionedFile(executable, 6, 3, 0, 0);
        MakeForm();
    }

    // A new window in place of the fixture's.
    void MakeForm() {
        form = std::make_unique<TFormNotif>();
        form->SetExecutablePath(executable);
        form->SetInstallerPublicKey(signer.PublicKey());
        form->PictureLoading->SetFetcher([](const QString&) { return QByteArray(); });
    }

    void TearDown() override { form.reset(); }

    // A file whose fixed file-information block gives version a.b.c.d.
    static void WriteVersionedFile(const QString& path, quint16 a, quint16 b, quint16 c, quint16 d) {
        QByteArray content("#! stand-in program, not ELF\n");
        const quint32 words[13] = {0xFEEF04BD,
                                   0x00010000,
                                   quint32(a) << 16 | b,
                                   quint32(c) << 16 | d,
                                   quint32(a) << 16 | b,
                                   quint32(c) << 16 | d,
                                   0x3F,
                                   0,
                                   0,
                                   1,
                                   0,
                                   0,
                                   0};
        for (quint32 word : words) {
            const quint32 little = qToLittleEndian(word);
            content.append(reinterpret_cast<const char*>(&little), 4);
        }
        content.append("trailing bytes");
        WriteFileContent(path, content);
    }

    static std::unique_ptr<TInfoNotification> Record(int id, const QString& image = {}) {
        auto record = std::make_unique<TInfoNotification>();
        record->SetID(id);
        record->SetTitle(QStringLiteral("Titre %1").arg(id));
        record->SetDescription(QStringLiteral("Description %1").arg(id));
        record->SetDomain(QStringLiteral("site%1.example").arg(id));
        record->SetURL(QStringLiteral("https://site%1.example/article").arg(id));
        record->SetURLImage(image);
        return record;
    }

    // The installer path as every part of the notifier builds it (with its doubled separator).
    QString InstallerPath() const { return xdg.Path() + "/data/NotificationsCorvanelle//update.exe"; }

    std::unique_ptr<TInfoNotification> UpdateNotice() const { return UpdateCheck::MakeNotice(InstallerPath()); }

    // What the update check's worker hands over with the notice: the installer as it verifies
    // now (nothing when it does not).
    void HandOverInstallerCheck() const {
        form->SetVerifiedInstaller(ReadVerifiedInstaller(InstallerPath(), signer.PublicKey()));
    }
    // The update notice queued as the end of an update check queues it.
    void AddUpdateNotice() const {
        HandOverInstallerCheck();
        form->AddNotification(UpdateNotice());
    }

    void WriteInstaller(quint16 a, quint16 b, quint16 c, quint16 d) const {
        QDir().mkpath(xdg.Path() + "/data/NotificationsCorvanelle");
        WriteVersionedFile(InstallerPath(), a, b, c, d);
        signer.SignFile(InstallerPath());
    }

    QList<int> HeldIDs() const {
        QList<int> ids;
        for (const auto& record : form->GetNotifications())
            ids << record->GetID();
        return ids;
    }

    TemporaryXdgHome xdg;
    InstallerSigner signer;
    QTemporaryDir programFolder;
    QString executable;
    std::unique_ptr<TFormNotif> form;
    QList<QUrl> openedUrls;
    QList<StartedProgram> started;

private:
    const ScopedReplacement<UrlOpenerFunction> opener{SetUrlOpener, [this](const QUrl& url) {
                                                          openedUrls << url;
                                                          return true;
                                                      }};
    const ScopedReplacement<ProcessStarterFunction> starter{
        SetProcessStarter, [this](const QString& program, const QStringList& arguments) {
            started << StartedProgram{program, arguments};
            return true;
        }};
};
