# The core's layers, lowest first. Each folder of src/ named here becomes the static library
# quorvane_<folder>, which links only the layers listed before it; a source may include headers of its own
# folder and of the layers below. src/cli/ and src/gui/ are the front ends above every layer; the terminal
# program links only the logic (quorvane_logic).
# tests/layer_order.cmake checks the includes against this order.
set(QUORVANE_LAYERS
    common       # GBK text, encodings, files, stamps
    xml          # the XML reader
    pattern      # page-mode and script-mode regular expressions
    transport    # HTTP requests and the cookie store; knows no window
    settings     # options.ini, Options, the option choices
    credentials  # the credential bootstrap
    itemlist     # ItemList and the list file
    markup       # rendered markup and the headless browser
    listing      # collection of offers into the item list (CollectionReporter)
    generation   # package generation (RunReporter)
    package      # reading a package back: the package check
    app          # start-up and the state both front ends share
    ui           # the window's vocabulary: WindowSurface, control names, form defaults, OperationLog
    window       # the window's behaviour over WindowSurface: pages, reporters, handlers
)
# The top of the logic: nothing at or below it includes ui/ or window/, and the terminal program includes
# nothing above it.
set(QUORVANE_LOGIC_TOP app)
