// The reference of the start-up benchmark: a plain Qt window of the client's size that prints
// "painted" once it has drawn itself, nothing else.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (_painted) return;
    _painted = true;
    QTimer::singleShot(0, [] {
      std::puts("painted");
      std::fflush(stdout);
    });
  }

 private:
  bool _painted = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.resize(1180, 760);
  window.setWindowTitle(QStringLiteral("Vuzad"));
  window.show();
  return QApplication::exec();
}
