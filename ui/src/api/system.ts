import { call } from "./client";

export interface AppInfo {
  name: string;
  version: string;
}

export const getAppInfo = () => call<AppInfo>("get_app_info");
