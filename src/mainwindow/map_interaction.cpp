#include "mainwindow/map_interaction.h"

namespace sq {

namespace {

TMapInteractionHost IdleHost;
TMapInteractionHost* CurrentHost = &IdleHost;

}  // namespace

TMapInteractionHost& InteractionHost() { return *CurrentHost; }

void InstallInteractionHost(TMapInteractionHost* Host) { CurrentHost = Host ? Host : &IdleHost; }

}  // namespace sq
