// The Qt model a report view paints from: a window onto a ListRowStore that
// shows raw byte cells through the display decoder (DisplayText.h). Lives on
// the UI thread. The rows it reports trail the store's until the next flush,
// so a fill of many rows costs one insertion signal, not one per row; cell
// changes from any thread are coalesced the same way (RequestFlush, through
// CoalescedUpdate.h). A row with data (ListRowStore::RowData) is described by
// the describer the owner gives: its text is each cell's tooltip, below the
// cell's own text, and the row's accessible description. With check boxes
// on, column 0 is checkable (Qt::CheckStateRole), each row's box kept in the
// store; the owner hears of every change the user or a call makes.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <functional>
#include <memory>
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
  using RowDecorator = std::function<QIcon(uint32_t data)>;
  void SetRowDecorator(int column, RowDecorator decorate);
  // UI thread: what the rows' data stands for changed; tooltips,
  // descriptions and icons are asked for again.
  void RowDataMeaningChanged();

  // Any thread: the store changed; the view catches up once, soon.
  void RequestFlush();
  // UI thread: catches the view up with the store now.
  void Flush();

 private:
  QString Describe(int32_t row) const;

  ListRowStore& m_store;
  QStringList m_headings;
  int32_t m_shownRows = 0;
  RowDescriber m_describe;
  bool m_checkBoxes = false;
  std::function<void()> m_checksChanged;
  int m_decoratedColumn = -1;
  RowDecorator m_decorate;
  std::unique_ptr<CoalescedUpdate> m_flush;
};

}  // namespace kit
