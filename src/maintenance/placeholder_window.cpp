// gui
