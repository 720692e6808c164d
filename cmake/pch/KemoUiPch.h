// Precompiled for the screens and the view system: Qt Widgets and the view
// system's headers that almost every screen includes.
#include "KemoGuiPch.h"

#include <QtWidgets/QWidget>

#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "NavigationController.h"
#include "TableView.h"
#include "View.h"
#include "ViewController.h"
