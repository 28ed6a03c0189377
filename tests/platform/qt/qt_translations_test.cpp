/*
 * Checks that the captions of Qt's standard buttons change to French and back to English within
 * one run.
 */
#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace nr4::qt {
namespace {

std::string yesButton()
{
    // A new box each time, since the caption is fetched when the button is made.
    QMessageBox box;
    return box.addButton(QMessageBox::Yes)->text().toStdString();
}

TEST(QtTranslations, StandardButtonsFollowTheLanguageBothWays)
{
    ASSERT_TRUE(useQtTranslations(Language::French)) << "qtbase_fr.qm not installed (tools/install-deps.sh)";
    EXPECT_EQ(yesButton(), "&Oui");
    ASSERT_TRUE(useQtTranslations(Language::English));
    EXPECT_EQ(yesButton(), "&Yes");
}

}  // namespace
}  // namespace nr4::qt
