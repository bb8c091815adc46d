#include "ui/QtShellServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include "base/Logger.h"
#include "duilib/UIWindowSystem.h"
#include "duilib/WindowWnd.h"

namespace {

QString ToQt(const std::wstring& text) { return QString::fromStdWString(text); }

QWidget* OwnerWidget(void* owner) { return static_cast<QWidget*>(owner); }

// Qt's own picker: the same on every desktop, and it can be driven by the GUI tests.
void PrepareDialog(QFileDialog& dialog, const std::vector<platform::FileDialogFilter>& filters) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const QStringList lines = QtFileDialogs::QtFilters(filters);
  if (!lines.isEmpty()) dialog.setNameFilters(lines);
}

bool RunDialog(QFileDialog& dialog, QStringList& chosen) {
  // Owned, as every other window the client opens from its main window: out of the task bar
  // and the window switcher. The native window is made first, so the hint is there when the
  // window manager maps it.
  if (dialog.parentWidget()) {
    dialog.winId();
    DuiLib::KeepOutOfTaskbar(&dialog);
  }
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Without a window manager nobody hands the activation back once the dialog has gone, and
  // what the user types next would go nowhere: the owner takes it, on its focused control.
  if (QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr) {
    if (DuiLib::IsWindow(owner)) {
      DuiLib::SetFocus(owner);
    } else {
      owner->activateWindow();
    }
  }
  if (!accepted) return false;
  chosen = dialog.selectedFiles();
  return !chosen.isEmpty();
}

// The extension of a type that stands for exactly one ("*.txt" gives ".txt"), else empty.
QString OnlyExtension(const platform::FileDialogFilter& filter) {
  const QStringList patterns = ToQt(filter.pattern).split(u';', Qt::SkipEmptyParts);
  if (patterns.size() != 1) return {};
  const QString pattern = patterns.front().trimmed();
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3) return {};
  for (const QChar c : pattern.mid(2)) {
    if (c == u'*' || c == u'?' || c == u'[' || c == u'.' || c == u'/') return {};
  }
  return pattern.mid(1);
}

// The typed name with the extension: added to a name without one, replacing another one.
QString WithExtension(const QString& typed, const QString& ext) {
  const qsizetype nameStart = typed.lastIndexOf(u'/') + 1;
  const qsizetype dot = typed.lastIndexOf(u'.');
  const QString stem = dot > nameStart ? typed.left(dot) : typed;
  return stem + ext;
}

// Saves under the name the chosen type gives it, so the question before an existing file is
// replaced is asked about the file that will be written rather than about the typed name.
class SaveDialog : public QFileDialog {
 public:
  SaveDialog(QWidget* owner, const std::vector<platform::FileDialogFilter>& filters)
      : QFileDialog(owner), _filters(filters), _lines(QtFileDialogs::QtFilters(filters)) {}

  void accept() override {
    const qsizetype index = _lines.indexOf(selectedNameFilter());
    const QString ext =
        index >= 0 ? OnlyExtension(_filters[static_cast<std::size_t>(index)]) : QString();
    const QStringList files = selectedFiles();
    if (!ext.isEmpty() && files.size() == 1 && !QFileInfo(files[0]).isDir()) {
      const QString fixed = WithExtension(files[0], ext);
      if (fixed != files[0]) {
        // Drops a file picked in the list, which would win over the typed name.
        selectFile(fixed);
        // The name field keeps what was typed while it has the focus.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          edit->setText(QFileInfo(fixed).fileName());
        }
      }
    }
    QFileDialog::accept();
  }

 private:
  std::vector<platform::FileDialogFilter> _filters;
  QStringList _lines;
};

}  // namespace

QStringList QtFileDialogs::QtFilters(const std::vector<platform::FileDialogFilter>& filters) {
  QStringList lines;
  for (const auto& filter : filters) {
    QStringList patterns = ToQt(filter.pattern).split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // Parentheses inside the name would be read as the pattern list.
    QString name = ToQt(filter.name);
    name.replace(u'(', u'[').replace(u')', u']');
    lines << QStringLiteral("%1 (%2)").arg(name, patterns.join(u' '));
  }
  return lines;
}

bool QtFileDialogs::OpenFiles(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                              std::vector<std::wstring>& paths) {
  QFileDialog dialog(OwnerWidget(owner));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  PrepareDialog(dialog, filters);
  QStringList chosen;
  if (!RunDialog(dialog, chosen)) return false;
  for (const QString& file : chosen) paths.push_back(file.toStdWString());
  return true;
}

bool QtFileDialogs::OpenFile(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                             std::wstring& path) {
  QFileDialog dialog(OwnerWidget(owner));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareDialog(dialog, filters);
  QStringList chosen;
  if (!RunDialog(dialog, chosen)) return false;
  path = chosen.front().toStdWString();
  return true;
}

bool QtFileDialogs::SaveFile(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                             std::wstring& path, int& filterIndex) {
  SaveDialog dialog(OwnerWidget(owner), filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  PrepareDialog(dialog, filters);
  const QStringList lines = QtFilters(filters);
  if (filterIndex >= 1 && filterIndex <= lines.size())
    dialog.selectNameFilter(lines[filterIndex - 1]);
  if (!path.empty()) dialog.selectFile(ToQt(path));
  QStringList chosen;
  if (!RunDialog(dialog, chosen)) return false;
  path = chosen.front().toStdWString();
  const int index = lines.indexOf(dialog.selectedNameFilter());
  if (index >= 0) filterIndex = index + 1;
  return true;
}

bool QtFileDialogs::BrowseFolder(void* owner, const std::wstring& title, std::wstring& folder) {
  QFileDialog dialog(OwnerWidget(owner), ToQt(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFileMode(QFileDialog::Directory);
  if (!folder.empty()) dialog.setDirectory(ToQt(folder));
  QStringList chosen;
  if (!RunDialog(dialog, chosen)) return false;
  folder = chosen.front().toStdWString();
  return true;
}

bool QtClipboard::SetText(const std::wstring& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QString value = ToQt(text);
  clipboard->setText(value);
  return clipboard->text() == value;
}

bool InstallQtTranslations() {
  // Owned by the application object, so it goes with it; a later application loads anew.
  static QPointer<QTranslator> installed;
  if (installed) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The program speaks Chinese whatever the desktop's locale, and its dialogs with it.
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), folder)) {
    LOG_WARN(
        L"Qt's Chinese translations (qtbase_zh_CN.qm) are not in %ls: the standard "
        L"dialogs speak English",
        folder.toStdWString().c_str());
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

void InstallQtShellServices() {
  static QtFileDialogs dialogs;
  static QtClipboard clipboard;
  platform::SetFileDialogs(&dialogs);
  platform::SetClipboard(&clipboard);
  InstallQtTranslations();
}
