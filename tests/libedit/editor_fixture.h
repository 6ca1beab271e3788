// A library editor window under the offscreen platform, in a temporary program folder, with
// scripted dialogs and message boxes; helpers to fill rows and to write library files.
#pragma once

#include "fake_services.h"
#include "libedit/LibEdit.h"
#include "libedit/librarygrid.h"
#include "libedit/zarnfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace kesp::test {

class QtApp : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_libedit";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] inline const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// The editor runs from a working folder of its own, apart from its program folder, as when a
// user starts it from a terminal.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(workDir_.isValid());
        previousDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir_.path()));
    }
    void TearDown() override {
        form_.reset();
        QDir::setCurrent(previousDir_);
    }

    TForm1& start(const QStringList& arguments = {}) {
        form_ = std::make_unique<TForm1>(dir_.path(), arguments, fake_.services());
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        return *form_;
    }

    TForm1& form() { return *form_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

    template <typename T> T* control(const char* name) {
        T* widget = form_->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* button) { QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton); }

    // Fills the edit line and presses Add.
    void add(const QString& text, const QString& symbol, const QString& type, const QString& alternate = {}) {
        form_->setEditCell(ColText, text);
        form_->setEditCell(ColSymbol, symbol);
        form_->setEditCell(ColWavFile, "wav");
        form_->setEditCell(ColResponse, text.size() == 1 ? text : "<" + text + ">");
        form_->setEditCell(ColType, type);
        form_->setEditCell(ColAlternate, alternate);
        click("BitBtn1");
    }

    // The Text column of rows 1 up to the first empty one.
    QStringList texts() {
        QStringList list;
        for (int r = 1; r <= TForm1::kLastRow && !form_->cell(ColText, r).isEmpty(); ++r)
            list << form_->cell(ColText, r);
        return list;
    }

    QString checkedType() {
        for (QRadioButton* b : form_->findChildren<QRadioButton*>())
            if (b->isChecked())
                return b->objectName();
        return {};
    }

    // Writes a library of the current form holding rows, saved in the editor's group order.
    void writeLibrary(const QString& name, const std::vector<DefinitionRow>& rows) {
        auto lib = std::make_unique<cw::Morse_Library>();
        StoreDefinitions(*lib, rows);
        ASSERT_EQ(WriteMorseLibraryFile(*lib, path(name).toStdString()), 0);
    }

    FakeServices fake_;
    QTemporaryDir dir_;     // the editor's program folder
    QTemporaryDir workDir_; // the working folder
    QString previousDir_;
    std::unique_ptr<TForm1> form_;
};

inline DefinitionRow definition(const std::string& text, const std::string& symbol, const std::string& type) {
    return {text, symbol, "wav", text, type, ""};
}

} // namespace kesp::test
