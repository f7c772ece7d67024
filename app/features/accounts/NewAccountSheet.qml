import QtQuick
import Voma

// The new-account pages over a sheet that is itself a popup (the entry sheet).
PageSheet {
    objectName: "newAccountSheet"
    firstPage: Component { AccountTypePage {} }
}
