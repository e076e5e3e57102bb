import { createContext, useContext } from "react";

/** The route a screen was opened under; screens read their title from it. */
export interface RouteInfo {
  path: string;
  title: string;
}

export const RouteContext = createContext<RouteInfo>({ path: "/", title: "Talmora" });

/** The title the route list gives the current screen. */
export function useRouteTitle(): string {
  return useContext(RouteContext).title;
}
