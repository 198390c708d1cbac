// A contact sheet of every skin under a folder: the skins the editor's catalogue finds there,
// each drawn once as garbwise-render draws it alone (the items stacked), grouped by folder under
// the folder's heading (the folder itself first, then its subfolders in the catalogue's order),
// each captioned with the skin's name and, when set, its vendor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "skin_tools/render.h"

namespace tools {

// The skin files under a host folder, found by the catalogue's rules (file names holding
// ".skin.ini", subfolders entered, links back into the scan left out), in the catalogue's order,
// as host paths. False with a message when the folder cannot be searched.
bool FindSkins(const std::string& hostFolder, std::vector<std::string>* paths, std::string* error);

struct GalleryTile {
    std::string label;  // the skin's path under the folder
    std::string folder; // the folder it is grouped under: its path under the folder, "" for the folder
    std::string name;   // the caption: the skin's name, or its file name when it has none
    std::string vendor; // the caption's second line, empty without a vendor
    std::string error;  // why it is not drawn; empty when it is
    int x = 0, y = 0;   // the tile's top-left corner in the sheet (its caption above the picture)
    int pictureTop = 0; // the row where the skin's picture starts
    int width = 0;      // the picture's size in the sheet (after shrinking)
    int height = 0;
};

struct Gallery {
    gdi::Surface surface;
    std::vector<GalleryTile> tiles; // group by group, each in the catalogue's order
    std::vector<int> headings;      // the top row of each group's heading, in the order of the groups
    int shrink = 1;                 // each picture is 1/shrink of its size (large galleries)
    std::string error;              // the sheet as a whole could not be drawn
};

// Draws the gallery. progress(done, total) is called as the skins are read and drawn (total is
// twice the number of skins: each is measured, then drawn).
Gallery RenderGallery(const std::string& hostFolder, const std::vector<std::string>& paths,
                      const RenderRequest& request, const std::function<void(int, int)>& progress = {});

// Height of a tile's caption (the name's line and the vendor's) and of a group's heading, in
// sheet pixels: text a reader takes in beside pictures of a VGA screen.
inline constexpr int kGalleryCaption = 38;
inline constexpr int kGalleryHeading = 30;

} // namespace tools
