// qt
