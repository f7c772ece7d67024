import QtQuick
import Voma

// A ring whose value glides to each new value; no value spins.
ProgressRing {
    id: root
    property var targetValue: null

    value: smooth.hasValue ? smooth.shown : null
    SmoothProgressValue {
        id: smooth
        target: root.targetValue
    }
}
