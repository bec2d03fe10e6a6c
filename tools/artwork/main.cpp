// lumo_artwork_dump: writes every picture of the editor to a PNG file named
// by its resource number, for review. Usage:
//   lumo_artwork_dump <folder> [resource number ...]
// Without numbers it writes all of them and prints one line per picture:
// number, kind, frame size and frame count. It also writes, per skin and
// page, a preview of the whole editor put together from the pictures
// ("preview-<skin>-closed.png", "preview-<skin>-open.png") and a sheet of
// every smaller picture, first, middle and last frame at double size
// ("sheet-<n>.png").

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/artwork/Artwork.h"
#include "tools/artwork/Preview.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumo_artwork_dump <folder> [resource number ...]\n");
    return 2;
  }
  const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
  if (!folder.createDirectory()) {
    std::fprintf(stderr, "lumo_artwork_dump: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<int> ids;
  for (int i = 2; i < argc; ++i) ids.push_back(std::atoi(argv[i]));
  juce::PNGImageFormat png;
  const auto write = [&png](const juce::Image& picture, const juce::File& file) {
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && png.writeImageToStream(picture, out);
  };
  if (ids.empty()) {
    for (const auto& spec : lumo::artwork::allArt()) ids.push_back(spec.id);
    const auto sheets = lumo::artwork::composeContactSheets();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      const auto name = "sheet-" + juce::String(static_cast<int>(i + 1)) + ".png";
      if (!write(sheets[i], folder.getChildFile(name))) {
        std::fprintf(stderr, "lumo_artwork_dump: cannot write %s\n", name.toRawUTF8());
        return 1;
      }
    }
    for (int skin : {0, 100, 200}) {
      for (bool open : {false, true}) {
        const auto name = "preview-" + juce::String(skin) + (open ? "-open.png" : "-closed.png");
        if (!write(lumo::artwork::composeEditorPreview(skin, open), folder.getChildFile(name))) {
          std::fprintf(stderr, "lumo_artwork_dump: cannot write %s\n", name.toRawUTF8());
          return 1;
        }
      }
    }
  }
  int written = 0;
  for (const int id : ids) {
    const juce::Image picture = lumo::artwork::renderArtwork(id);
    const auto* spec = lumo::artwork::findArt(id);
    if (!picture.isValid() || spec == nullptr) {
      std::printf("%d: no picture\n", id);
      continue;
    }
    const juce::File file = folder.getChildFile(juce::String(id) + ".png");
    if (!write(picture, file)) {
      std::fprintf(stderr, "lumo_artwork_dump: cannot write %s\n", file.getFullPathName().toRawUTF8());
      return 1;
    }
    std::printf("%d: kind %d, %d x %d, %d frame(s)%s\n", id, static_cast<int>(spec->kind), spec->width,
                spec->frameHeight, spec->frames, spec->keyed ? ", keyed" : "");
    ++written;
  }
  std::printf("%d picture(s) written to %s\n", written, folder.getFullPathName().toRawUTF8());
  return 0;
}
