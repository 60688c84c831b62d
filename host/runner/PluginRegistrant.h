#pragma once

namespace tamvo {
class PluginRegistry;
}

namespace tamvo::host {

// Registers the host's nineteen plugins with the engine, in their fixed order.
void registerPlugins(PluginRegistry *registry);

} // namespace tamvo::host
