// A report-view list control: text columns with headings and pixel widths,
// rows of raw byte cells shown decoded through the active code page. The
// rows live in this object (a locked store), not in the widget, so the list
// keeps its rows when no view is attached and outlives its window.
//
// Threads: columns, inserting and removing rows on the UI thread only.
// GetItemText, SetItemText and GetItemCount from any thread: each returns
// once the store holds the change; the view repaints from the store in one
// coalesced update, with no round trip through the UI per cell. A row may
// carry a number (its data, SetItemData), which the describer given to
// SetRowDescriber turns into its tooltip and accessible description (and
// SetRowDecorator into an icon in one column); rows
// without data keep none, and lose theirs with the rows.
#pragma once

#include <QIcon>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CWnd.h"
#include "ListRowStore.h"

namespace kit {
class ListRowModel;
}

class CListCtrl : public CWnd {
 public:
  CListCtrl();
  ~CListCtrl() override;

  // A left-aligned column with heading and width in pixels; returns its index.
  int InsertColumn(int column, const QString& heading, int width);
  // UI thread: drops a column after the first, with its cells.
  bool DeleteColumn(int column);
  int GetColumnWidth(int column) const;

  bool DeleteAllItems();
  // UI thread: shows the rows of prepared (filled anywhere, with as many
  // columns as this list) in place of the list's own, in one fill; prepared
  // gets the old rows. False when the columns differ.
  bool ReplaceAllItems(kit::ListRowStore& prepared);
  struct Column {
    QString heading;
    int width;  // pixels
  };
  // UI thread: the same, where prepared may have other columns than the list:
  // the list takes columns (one for each of prepared's) in place of its own,
  // and prepared the old ones with the old rows. A column whose heading is
  // the same as before keeps the width it has now; the columns are shown in
  // their own order again. False when columns are not as many as prepared's.
  bool ReplaceAllItems(kit::ListRowStore& prepared, const std::vector<Column>& columns);
  int GetColumnCount() const { return static_cast<int>(m_widths.size()); }
  // UI thread: the column shown at each place, left to right (every column once).
  bool SetColumnOrderArray(const std::vector<int>& order);
  // Inserts a row whose column 0 is text; returns its row number, or -1.
  int32_t InsertItem(int32_t row, const std::string& text);
  bool SetItemText(int32_t row, int column, const std::string& text);
  std::string GetItemText(int32_t row, int column) const;
  int32_t GetItemCount() const;
  // Any thread: a row's data, 0 for none.
  bool SetItemData(int32_t row, uint32_t data);
  uint32_t GetItemData(int32_t row) const;
  // UI thread: the words for a row with data.
  void SetRowDescriber(std::function<QString(uint32_t data)> describe);
  // The same for words that depend on the row as well as its data.
  void SetRowDescriberByRow(std::function<QString(int32_t row, uint32_t data)> describe);
  // UI thread: the icon a row with data shows in column; a null icon for none.
  void SetRowDecorator(int column, std::function<QIcon(uint32_t data)> decorate);
  // The same for icons that depend on the row as well as its data.
  void SetRowDecoratorByRow(int column, std::function<QIcon(int32_t row, uint32_t data)> decorate);
  // UI thread: the describer's and decorator's words and icons changed for
  // the same data; the view asks again.
  void RefreshRowData();
  // Any thread: (row, data) for the rows with data, by row.
  std::vector<std::pair<int32_t, uint32_t>> RowsWithData() const;

  // UI thread: LVS_EX_CHECKBOXES gives every row a check box (unlike
  // Windows', a row comes checked). Returns the style before.
  uint32_t SetExtendedStyle(uint32_t style);
  uint32_t GetExtendedStyle() const { return m_extendedStyle; }
  // UI thread: checks or clears a row's box; row -1 all of them at once (as
  // ListView_SetCheckState does with -1).
  bool SetCheck(int32_t row, bool check = true);
  // UI thread: the same for each of rows, told to the view and the listener once.
  bool SetCheck(const std::vector<int32_t>& rows, bool check);
  // Any thread: whether the row's box is checked; false out of range.
  bool GetCheck(int32_t row) const;
  // Any thread: the rows checked, at no cost per row.
  int32_t GetCheckedCount() const;
  // UI thread: called after the user or SetCheck changed any box.
  void SetCheckListener(std::function<void()> listener);
  // In-place editing of one column's cells, as a list with LVS_EDITLABELS
  // edits its labels (CListCtrl::EditLabel): F2 edits the current row's
  // cell, a double-click the cell clicked. begin, before the editor opens
  // (LVN_BEGINLABELEDIT): false keeps it closed. end, once the editor has
  // closed by Enter or by losing focus (LVN_ENDLABELEDIT), with the bytes
  // typed (BytesOfEditedText): true lets the cell take them, false keeps its
  // text; it may show a message box. Escape closes the editor with no call.
  // The editor is named after the column's heading and described by
  // description. UI thread.
  struct LabelEdit {
    int column = -1;
    std::function<bool(int32_t row)> begin;
    std::function<bool(int32_t row, const std::string& text)> end;
    QString description;
  };
  void SetLabelEdit(LabelEdit edit);
  // Opens the editor on row's cell; false when none opens.
  bool EditLabel(int32_t row);

  // A column of drop-down cells: F4 or Alt+Down opens the current row's
  // list, a double-click the cell's; the arrows choose, Enter or a click
  // takes the item, Escape keeps the old one. choices: a row's items and
  // which is current; a cell with no items, or with no text, has no list.
  // chosen: the item taken, after the list has closed; the cell's text is
  // the owner's to set. description: the words of a cell with a list, in its
  // tooltip and accessible description before the row's, and the list's own.
  // UI thread.
  struct CellChoices {
    QStringList items;
    int current = -1;
  };
  struct DropDown {
    int column = -1;
    std::function<CellChoices(int32_t row)> choices;
    std::function<void(int32_t row, int item)> chosen;
    QString description;
  };
  void SetDropDown(DropDown dropDown);
  // The column of the drop-down cells as columns come and go; -1 none.
  void SetDropDownColumn(int column);
  // Opens row's list; false when it has none.
  bool ShowDropDown(int32_t row);

  // The model a view shows; for tests and for the view this control attaches to.
  kit::ListRowModel& Model() const { return *m_model; }

 protected:
  void OnAttach() override;
  void OnDetach() override;

 private:
  bool OpenEditor(int32_t row, int column);
  void ApplyEditTriggers();
  void ApplyColumnWidths();
  void ApplyColumnOrder();

  std::vector<QString> m_headings;
  std::vector<int> m_order;  // column by place; empty: their own order

  kit::ListRowStore m_store;
  std::unique_ptr<kit::ListRowModel> m_model;
  std::vector<int> m_widths;
  uint32_t m_extendedStyle = 0;
};
