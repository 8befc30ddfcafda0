// Cells the user changes in place: one column edited as text with F2 or a
// double-click, one of drop-down lists opened with F4 or Alt+Down, what was
// typed or chosen reaching the owner once the editor has gone, and both
// readable by screen readers. Enter and Escape end the edit, never the dialog.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "CListCtrl.h"
#include "ListRowModel.h"
#include "ReportListView.h"

namespace {

// Drives a real list view inside a shown dialog with simulated keys and mouse events, and checks
// what comes back to the list's owner. A test builds an EditWindow, whose constructor fills three
// rows, registers the text edit and the drop-down list, and attaches the list to the view. The two
// callbacks append to ended and chosen, which the tests compare with what was typed or picked.
// Because a result may arrive after the key press has returned, tests wait for it with the QTRY
// macros, or run Settle first when they expect no call.
constexpr int kFolder = 1;
constexpr int kChoice = 2;

// One call of the text edit's callback, as the owner saw it. editorGone is sampled inside the
// callback, so it tells whether a visible editor was left at that moment, not when the test looks.
struct Ended {
  int32_t row;
  std::string text;
  bool editorGone;
};

// A dialog with the list and a default button, as the main window has.
struct EditWindow {
  // Declared before view and start, whose initialisers pass it as parent; it deletes them. list
  // comes later and is therefore destroyed first, while the view still exists.
  QDialog dialog;
  kit::ReportListView* view = new kit::ReportListView(&dialog);
  QPushButton* start = new QPushButton(QStringLiteral("start"), &dialog);
  CListCtrl list;
  std::vector<Ended> ended;
  std::vector<std::pair<int32_t, int>> chosen;
  // The callbacks read mayEdit and accept through this at each call, so a test can change them
  // after construction.
  bool mayEdit = true;
  bool accept = true;

  EditWindow() {
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(view);
    layout->addWidget(start);
    // A default button makes a leaked Enter visible: if the key that ends an edit also reached the
    // dialog, start would be clicked and the tests' pressed spy would count it.
    start->setDefault(true);
    list.InsertColumn(0, "name", 120);
    list.InsertColumn(kFolder, "folder", 120);
    list.InsertColumn(kChoice, "choice", 120);
    for (int32_t row = 0; row < 3; ++row) {
      list.InsertItem(row, "file" + std::to_string(row));
      list.SetItemText(row, kFolder, "F");
    }
    list.SetItemText(1, kChoice, "keep");  // only row 1 has a list
    // The first callback is asked whether a row may be edited, the second receives the typed text.
    // Its return value decides whether the cell takes that text: true stores it, false keeps the
    // old one.
    list.SetLabelEdit({kFolder, [this](int32_t) { return mayEdit; },
                       [this](int32_t row, const std::string& text) {
                         ended.push_back({row, text, LineEditor() == nullptr});
                         return accept;
                       },
                       QStringLiteral("type a folder")});
    list.SetDropDown({kChoice,
                      [](int32_t row) {
                        CListCtrl::CellChoices choices;
                        // Two items with item 0 current. The other rows return an empty
                        // CellChoices, which means that no list opens there.
                        if (row == 1) choices = {{QStringLiteral("leave"), QStringLiteral("both")}, 0};
                        return choices;
                      },
                      [this](int32_t row, int item) { chosen.emplace_back(row, item); },
                      QStringLiteral("what a clash does")});
    list.Attach(view, 1);
    list.Model().Flush();
    dialog.resize(420, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Key sends to whatever has the focus, and the current row decides which row F2 or F4 acts on,
    // so tests start with the view focused on row 0.
    view->setFocus();
    view->setCurrentIndex(list.Model().index(0, 0));
  }

  // The editor open now: a closed one lingers hidden until deleted.
  template <typename Editor>
  Editor* Open() const {
    // findChildren searches the whole tree below the view, so an editor is found at whatever depth
    // it sits.
    for (Editor* editor : view->findChildren<Editor*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  QLineEdit* LineEditor() const { return Open<QLineEdit>(); }
  QComboBox* Box() const { return Open<QComboBox>(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Follows the focus as a real keyboard does: F2 goes to the view, and the Return after it goes
    // to the editor that opened. The view is the fallback when nothing has the focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : view, key, modifiers);
  }
  void Settle() {
    // Several rounds, since an event handled in one round may post another for the next. Needed
    // where a test expects no call and so has no condition to wait for.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

}  // namespace

class CellEditTest : public QObject {
  Q_OBJECT

 private slots:
  // The current cell is in column 0, yet the folder column opens, because F2 goes by the row
  // alone.
  void f2EditsTheRowsFolderWhicheverCellIsCurrent() {
    EditWindow shown;
    QSignalSpy pressed(shown.start, &QPushButton::clicked);
    shown.Key(Qt::Key_F2);
    QLineEdit* editor = shown.LineEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("F"));
    QCOMPARE(editor->accessibleName(), QStringLiteral("folder"));
    QCOMPARE(editor->accessibleDescription(), QStringLiteral("type a folder"));
    // The result is "Fruit" and not "FFruit", so typing must replace the old "F": the editor opens
    // with its text selected.
    QTest::keyClicks(editor, "Fruit");
    shown.Key(Qt::Key_Return);
    // Waits for the callback, and also guards the reads of ended[0] below, which need an element.
    QTRY_COMPARE(shown.ended.size(), size_t(1));
    QCOMPARE(shown.ended[0].row, 0);
    QCOMPARE(shown.ended[0].text, std::string("Fruit"));
    QVERIFY(shown.ended[0].editorGone);  // a message box may stand there now
    QCOMPARE(shown.list.GetItemText(0, kFolder), std::string("Fruit"));
    QCOMPARE(pressed.count(), 0);
    QVERIFY(shown.dialog.isVisible());
  }

  void aRefusedNameLeavesTheCellAsItWas() {
    EditWindow shown;
    shown.accept = false;
    QVERIFY(shown.list.EditLabel(2));
    QTest::keyClicks(shown.LineEditor(), "x/y");
    // Keypad Enter has its own key code, apart from Return, and must end the edit as well.
    shown.Key(Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(shown.ended.size(), size_t(1));
    QCOMPARE(shown.ended[0].row, 2);
    QCOMPARE(shown.list.GetItemText(2, kFolder), std::string("F"));
  }

  void escapeEndsTheEditWithoutACallOrClosingTheDialog() {
    EditWindow shown;
    shown.Key(Qt::Key_F2);
    QTest::keyClicks(shown.LineEditor(), "gone");
    shown.Key(Qt::Key_Escape);
    // Gives a late callback the chance to arrive; without this the empty check could pass too
    // early.
    shown.Settle();
    QVERIFY(shown.ended.empty());
    QCOMPARE(shown.list.GetItemText(0, kFolder), std::string("F"));
    QVERIFY(shown.dialog.isVisible());
    QVERIFY(shown.view->hasFocus());
  }

  void theOwnerMayKeepTheEditorClosed() {
    EditWindow shown;
    shown.mayEdit = false;
    shown.Key(Qt::Key_F2);
    QVERIFY(shown.LineEditor() == nullptr);
    // The owner's refusal holds for the program's own request too, not just for the key.
    QVERIFY(!shown.list.EditLabel(0));
  }

  void aDoubleClickEditsOnlyTheCellsThatMayBeChanged() {
    EditWindow shown;
    // Cell rectangles are in viewport coordinates, so the events go to the viewport and not to the
    // view. The order is press, release, press, double click, release.
    const auto doubleClick = [&](int row, int column) {
      const QRect cell = shown.view->visualRect(shown.list.Model().index(row, column));
      // As a window system gives it: the second press comes with the double click.
      QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mousePress(shown.view->viewport(), Qt::LeftButton, {}, cell.center());
      QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(cell.center()),
                        shown.view->viewport()->mapToGlobal(QPointF(cell.center())), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(shown.view->viewport(), &twice);
      QTest::mouseRelease(shown.view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(0, 0);
    QVERIFY(shown.LineEditor() == nullptr);
    doubleClick(0, kChoice);  // no list in this row
    QVERIFY(shown.Box() == nullptr);
    doubleClick(1, kFolder);
    QVERIFY(shown.LineEditor() != nullptr);
  }

  void f4OrAltDownOpensTheListAndTheArrowsChoose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
  }

  void f4OrAltDownOpensTheListAndTheArrowsChoose() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    EditWindow shown;
    QSignalSpy pressed(shown.start, &QPushButton::clicked);
    // Tried on row 0 first, where nothing may open; the plain Down after it then moves the current
    // row to 1.
    shown.Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(shown.Box() == nullptr);  // row 0 has no list
    shown.Key(Qt::Key_Down);
    shown.Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QComboBox* box = shown.Box();
    QVERIFY(box != nullptr);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->accessibleName(), QStringLiteral("choice"));
    QCOMPARE(box->accessibleDescription(), QStringLiteral("what a clash does"));
    QTRY_VERIFY(box->view()->isVisible());
    // The keys go straight to the popup's own view, once it is visible. Down moves from item 0 to
    // item 1 and Return takes it, hence the pair (1, 1) below: row 1, item "both".
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_COMPARE(shown.chosen.size(), size_t(1));
    QCOMPARE(shown.chosen[0], std::make_pair(int32_t(1), 1));
    QTRY_VERIFY(shown.Box() == nullptr);
    QCOMPARE(pressed.count(), 0);
  }

  void escapeKeepsTheChoice() {
    EditWindow shown;
    QVERIFY(shown.list.ShowDropDown(1));
    QComboBox* box = shown.Box();
    QTRY_VERIFY(box->view()->isVisible());
    // The first Escape closes only the popup; the second, sent by Key, ends the edit. Neither may
    // report a choice or close the dialog.
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    shown.Key(Qt::Key_Escape);
    shown.Settle();
    QVERIFY(shown.chosen.empty());
    QVERIFY(shown.dialog.isVisible());
    QVERIFY(!shown.list.ShowDropDown(0));
  }

  void screenReadersHearWhichCellsMayBeChanged() {
    EditWindow shown;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.view);
    QVERIFY(table != nullptr && table->tableInterface() != nullptr);
    const auto cell = [&](int row, int column) { return table->tableInterface()->cellAt(row, column); };
    // The heading read with a cell says how it is changed.
    const auto heading = [&](int column) {
      const QString name = shown.list.Model().headerData(column, Qt::Horizontal).toString();
      for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child->role() == QAccessible::ColumnHeader && child->text(QAccessible::Name) == name)
          return child->text(QAccessible::Description);
      }
      // Differs from an empty description, so the check of column 0 fails if its heading is not
      // found at all.
      return QStringLiteral("<none>");
    };
    QCOMPARE(heading(kFolder), QStringLiteral("type a folder"));
    QCOMPARE(heading(kChoice), QStringLiteral("what a clash does"));
    QCOMPARE(heading(0), QString());
    QCOMPARE(cell(1, kChoice)->text(QAccessible::Description), QStringLiteral("what a clash does"));
    // Only row 1 has a list, so the hint is given cell by cell there. The folder cells stay
    // silent, and their heading alone carries the hint.
    QCOMPARE(cell(0, kChoice)->text(QAccessible::Description), QString());
    QCOMPARE(cell(0, kFolder)->text(QAccessible::Description), QString());
  }

  void aColumnAfterTheFirstCanBeDroppedWithItsCells() {
    EditWindow shown;
    QVERIFY(!shown.list.DeleteColumn(0));
    // With column 1 gone, the choice column moves from 2 to 1, so "keep" is now read at (1, 1).
    // Column 0 is refused above.
    QVERIFY(shown.list.DeleteColumn(kFolder));
    QCOMPARE(shown.list.GetColumnCount(), 2);
    QCOMPARE(shown.list.Model().columnCount(), 2);
    QCOMPARE(shown.list.GetItemText(1, 1), std::string("keep"));
    QCOMPARE(shown.list.GetItemText(1, 0), std::string("file1"));
    // The list's column moved with its cells; no column is edited as text.
    QVERIFY(shown.list.ShowDropDown(1));
    // Closes the list first, so that the refusal below comes from the missing column and not from
    // an editor still open.
    shown.Key(Qt::Key_Escape);
    QVERIFY(!shown.list.EditLabel(0));
  }
};

QTEST_MAIN(CellEditTest)
#include "CellEditTest.moc"
