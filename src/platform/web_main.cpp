// The module's main: the browser backend over the content files the page
// wrote into /data. The page passes --mono for the monochrome display.
#include <cstring>

#include "frame/frame.h"
#include "platform/machine.h"
#include "platform/web.h"

int main(int argc, char** argv) {
  belkarun::web::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mono") == 0) options.mono = true;
  }
  belkarun::pc::Settings settings;
  settings.data_dir = "/data";
  belkarun::pc::install_backend(belkarun::web::start(options), settings);
  belkarun::program_main();
}
