// Found before Qt's own header of this name by the files of the logic library only.
// Every widget header includes it, so a logic file that includes a widget header,
// however it names it, stops here.
#error "A file of the logic library includes a widget header: widgets belong in the window library (README.md, Layout)."
