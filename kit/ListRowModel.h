// The Qt model a report view paints from: a window onto a ListRowStore that
// shows raw byte cells through the display decoder (DisplayText.h). Lives on
// the UI thread. The rows it reports trail the store's until the next flush,
// so a fill of many rows costs one insertion signal, not one per row; cell
// changes from any thread are coalesced the same way (RequestFlush, through
// CoalescedUpdate.h). A row with data (ListRowStore::RowData) is described by
// the describer the owner gives: its text is each cell's tooltip, below the
// cell's own text, and the row's accessible description. With check boxes
// on, column 0 is checkable (Qt::CheckStateRole), each row's box kept in the
// store; the owner hears of every change the user or a call makes. One
// column may be edited in place as text and one be a drop-down list (CellEditRoles.h): what
// the user typed or chose reaches the owner once the editor has closed.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ListRowStore.h"

namespace kit {

class CoalescedUpdate;

class ListRowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListRowModel(ListRowStore& store, QObject* parent = nullptr);
  ~ListRowModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // UI thread: a check box in column 0 of every row.
  void SetCheckBoxes(bool shown);
  bool HasCheckBoxes() const { return m_checkBoxes; }
  // UI thread: checks or clears rows first to last, told to the view once.
  void SetChecked(int32_t first, int32_t last, bool checked);
  // The same for rows here and there: one change for the span they cover.
  void SetChecked(const std::vector<int32_t>& rows, bool checked);
  // UI thread: called after any check box changed.
  void SetCheckListener(std::function<void()> listener);

  // UI thread: structure changes that the view must hear of at once.
  void InsertColumn(int column, const QString& heading);
  // False when there is no such column after the first.
  bool RemoveColumn(int column);
  void ClearRows();
  int32_t InsertRowNow(int32_t row, std::string firstCell);
  // Shows prepared's rows in place of the store's, in one reset; prepared
  // keeps the rows shown before. False when the columns differ.
  bool ReplaceRows(ListRowStore& prepared);
  // The same where prepared's columns may differ: the view shows them under
  // headings, one each; prepared keeps the columns shown before too.
  void ReplaceRowsAndColumns(ListRowStore& prepared, QStringList headings);

  // UI thread: turns a row's data into the words that describe the row.
  using RowDescriber = std::function<QString(int32_t row, uint32_t data)>;
  void SetRowDescriber(RowDescriber describe);
  // UI thread: the icon for a row's data in column; a null icon for none.
  using RowDecorator = std::function<QIcon(int32_t row, uint32_t data)>;
  void SetRowDecorator(int column, RowDecorator decorate);
  // UI thread: what the rows' data stands for changed; tooltips,
  // descriptions and icons are asked for again.
  void RowDataMeaningChanged();

  // UI thread: the column edited as text (-1 none). mayEdit before the
  // editor opens; ended with the bytes typed, after it has closed: true lets
  // the cell take them.
  struct LabelEdit {
    int column = -1;
    std::function<bool(int32_t row)> mayEdit;
    std::function<bool(int32_t row, const std::string& bytes)> ended;
    QString description;  // the editor's, for screen readers
  };
  void SetLabelEdit(LabelEdit edit);
  int LabelColumn() const { return m_label.column; }
  // UI thread: the column of drop-down cells (-1 none). A row's items and
  // which is current (no items: no drop-down); chosen with the item taken,
  // after the list has closed. description: what the cells with a drop-down
  // say before the row's own words, and the editor's description.
  struct Choices {
    QStringList items;
    int current = -1;
  };
  struct DropDown {
    int column = -1;
    std::function<Choices(int32_t row)> choices;
    std::function<void(int32_t row, int item)> chosen;
    QString description;
  };
  void SetDropDown(DropDown dropDown);
  void SetDropDownColumn(int column);
  int DropDownColumn() const { return m_dropDown.column; }
  // Whether a drop-down was given, whether or not its column is there now.
  bool HasDropDown() const { return static_cast<bool>(m_dropDown.choices); }

  // Any thread: the store changed; the view catches up once, soon.
  void RequestFlush();
  // UI thread: catches the view up with the store now.
  void Flush();

 private:
  QString Describe(int32_t row) const;
  // The words of a cell of the drop-down column that has one, then the row's.
  QString DescribeCell(const QModelIndex& index) const;
  bool HasDropDown(const QModelIndex& index) const;
  // What the user did reaches the owner after the editor has gone, unless
  // the rows were replaced meanwhile.
  void Later(std::function<void()> call);

  ListRowStore& m_store;
  QStringList m_headings;
  int32_t m_shownRows = 0;
  RowDescriber m_describe;
  bool m_checkBoxes = false;
  std::function<void()> m_checksChanged;
  int m_decoratedColumn = -1;
  RowDecorator m_decorate;
  LabelEdit m_label;
  DropDown m_dropDown;
  uint64_t m_rowsGeneration = 0;  // counts the fills that gave row numbers new files
  std::unique_ptr<CoalescedUpdate> m_flush;
};

}  // namespace kit
