#include "transfer/transfer_windows.h"

#include "platform/ui/scripted_ui.h"
#include "transfer_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace nr4::transfer {
namespace {

using testing::TransferTest;

std::string str(const QString& s) { return s.toStdString(); }

class TransferWindows : public TransferTest {
protected:
    ui::ScriptedUi ui;
    shell::DesktopContext ctx{m_globals, ui, m_root / "start", {}, {}, {}, {}};

    void french() { m_globals.update([](shell::GlobalValues& v) { v.languageIsFrench = true; }); }
    static std::vector<std::string> prompts(QWidget& w)
    {
        std::vector<std::string> out;
        for (auto* l : w.findChildren<QLabel*>())
            out.push_back(str(l->text()));
        return out;
    }
};

TEST_F(TransferWindows, ThePriorYearWindowShowsItsOptionsAndTakesThemOnContinue)
{
    french();
    {
        auto old = prior();
        old.addRecipient(old.addPayer("Acme"), "r", 100);
    }
    PriorImportSession session(m_globals, ui, settingsDir());
    PriorImportWindow w(ctx, session);
    EXPECT_EQ(str(w.windowTitle()), "Transférer données de l'année précédente");
    EXPECT_EQ(str(w.yearOption()->text()), "  Régler l'année imposable 2015 et avant à 2016?");
    EXPECT_TRUE(w.yearOption()->isChecked() && w.moneyOption()->isChecked() && w.deleteOption()->isChecked());
    EXPECT_EQ(str(w.continueButton()->text()), "&Continuer");
    EXPECT_EQ(str(w.cancelButton()->text()), "Annuler");
    EXPECT_EQ(prompts(w), (std::vector<std::string>{"&De", "&À"}));
    EXPECT_EQ(str(w.toEntry()->text()), dir("data"));
    EXPECT_TRUE(w.toEntry()->isReadOnly());

    bool continued = false;
    QObject::connect(&w, &PriorImportWindow::finished, [&](bool c) { continued = c; });
    w.show();
    w.fromEntry()->setText(QString::fromStdString(dir("other")));
    w.continueImport();
    EXPECT_FALSE(continued);
    EXPECT_EQ(ui.lastMessage().title, "Aucune donnée disponible");
    EXPECT_EQ(w.focusWidget(), w.browseButton());

    w.fromEntry()->setText(QString::fromStdString(dir("prior")));
    w.moneyOption()->setChecked(false);
    w.continueImport();
    EXPECT_TRUE(continued);
    EXPECT_EQ(m_globals.get().runMode, 5);
}

TEST_F(TransferWindows, TheCopyWindowOffersItsControlsInOrderInEitherLanguage)
{
    for (bool inFrench : {false, true}) {
        if (inFrench)
            french();
        CopyDirsSession session(m_globals, ui);
        CopyDirsWindow w(ctx, session);
        EXPECT_EQ(str(w.windowTitle()), inFrench ? "Transférer données" : "Copy payer data");
        EXPECT_EQ(prompts(w), inFrench ? (std::vector<std::string>{"&De", "&À"}) : (std::vector<std::string>{"&From", "&To"}));
        EXPECT_EQ(str(w.continueButton()->text()), inFrench ? "&Continuer" : "&Continue");
        EXPECT_EQ(str(w.browseFromButton()->text()), "...");
        std::vector<QWidget*> order{w.browseFromButton()};
        for (int i = 0; i < 5; ++i)
            order.push_back(order.back()->nextInFocusChain());
        EXPECT_EQ(order, (std::vector<QWidget*>{w.browseFromButton(), w.browseToButton(), w.continueButton(),
                                                w.cancelButton(), w.fromEntry(), w.toEntry()}));
        EXPECT_EQ(str(w.fromEntry()->text()), dir("data"));
        EXPECT_EQ(str(w.toEntry()->text()), dir("data"));
    }
}

TEST_F(TransferWindows, TheCopyWindowContinuesWithTheFilesOfBothDirectories)
{
    { auto here = current(); here.addPayer("A"); }
    CopyDirsSession session(m_globals, ui);
    CopyDirsWindow w(ctx, session);
    bool continued = false;
    QObject::connect(&w, &CopyDirsWindow::finished, [&](bool c) { continued = c; });
    w.show();
    // The same directory twice, and No to the question: the window stays.
    w.continueCopy();
    EXPECT_FALSE(continued);
    EXPECT_EQ(ui.lastMessage().title, "From = To");
    EXPECT_EQ(w.focusWidget(), w.browseFromButton());
    w.toEntry()->setText(QString::fromStdString(dir("other")));
    w.continueCopy();
    EXPECT_TRUE(continued);
    ASSERT_TRUE(w.files().has_value());
    EXPECT_EQ(w.files()->toParent, dir("other") + "NR4P160.TPS");
}

}  // namespace
}  // namespace nr4::transfer
