// gbtrox: the window.
#include <QApplication>

#include "window/deassembler.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("GB Trox"));
  gbtrox::window::Deassembler window;
  window.show();
  return QApplication::exec();
}
